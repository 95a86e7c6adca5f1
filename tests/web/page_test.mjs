// The web page in headless Chromium, against korval and the extractor on the
// same files:   node page_test.mjs CASE
// CASE is one of the groups at the end. The environment names the page
// (KORVAL_PAGE), the native build with korval and molv (KORVAL_BIN), the
// hostile archives' writer (KORVAL_HOSTILE), a scratch folder (KORVAL_WORK),
// where the screenshots go (KORVAL_SHOTS) and where the page's DOS and Linux
// files are left for the DOS suite (KORVAL_PAGE_MADE).
// Chromium is KORVAL_CHROMIUM, else the first chromium in PATH. Exits 77, a
// skip, when Chromium or puppeteer-core is missing or Chromium cannot start,
// except under CI, where that is a failure.
import { execFileSync, spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, copyFileSync } from 'node:fs';
import { delimiter, join, relative } from 'node:path';
import { strict as assert } from 'node:assert';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import { createServer } from 'node:http';

import { longestTask, timeInPage, timeOpen } from './page_timing.mjs';

const env = process.env;

function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(env.CI ? 1 : 77);
}

// What the Make group leaves goes first: the DOS suite runs what is there.
if (process.argv[2] === 'make' && env.KORVAL_PAGE_MADE) rmSync(env.KORVAL_PAGE_MADE, { recursive: true, force: true });

const executable = (p) => {
  try {
    accessSync(p, constants.X_OK);
    return statSync(p).isFile();
  } catch {
    return false;
  }
};
const chromium = env.KORVAL_CHROMIUM ||
  (env.PATH || '').split(delimiter).filter(Boolean).flatMap((d) => ['chromium', 'chromium-browser'].map((n) => join(d, n)))
    .find(executable);
// Its packages are those of the page, installed by npm ci in web/.
const webModules = createRequire(new URL('../../web/package.json', import.meta.url));
let puppeteer;
try {
  puppeteer = (await import(pathToFileURL(webModules.resolve('puppeteer-core')).href)).default;
} catch {
  skip('puppeteer-core is not installed (npm ci in web/)');
}
if (!chromium) skip('Chromium not found in PATH');
if (!executable(chromium)) skip(`Chromium ${chromium} cannot be run`);

const korval = join(env.KORVAL_BIN, 'korval');
const axeSource = readFileSync(webModules.resolve('axe-core/axe.min.js'), 'utf8');
const work = env.KORVAL_WORK;
const shots = env.KORVAL_SHOTS;
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
mkdirSync(shots, { recursive: true });

// ---- Files and programs ---------------------------------------------------

function run(program, args, cwd = work) {
  const r = spawnSync(program, args, { cwd, encoding: 'latin1' });
  return { out: r.stdout, err: r.stderr, code: r.status };
}

function korvalOk(args, cwd = work) {
  const r = run(korval, args, cwd);
  assert.equal(r.code, 0, `korval ${args.join(' ')}: ${r.err}`);
  return r;
}

// Every file below `dir`: relative path (with '/') -> contents.
function treeOf(dir) {
  const files = new Map();
  const walk = (d) => {
    for (const name of readdirSync(d).sort()) {
      const p = join(d, name);
      if (statSync(p).isDirectory()) walk(p);
      else files.set(relative(dir, p), readFileSync(p));
    }
  };
  walk(dir);
  return files;
}

// The tree as the extractor writes it back: every path upper-cased.
const upcased = (tree) => new Map([...tree].map(([p, b]) => [p.toUpperCase(), b]));

function assertSameTree(actual, expected, what) {
  assert.deepEqual([...actual.keys()].sort(), [...expected.keys()].sort(), `${what}: paths`);
  for (const [p, b] of expected) assert.ok(actual.get(p).equals(b), `${what}: ${p} differs`);
}

// Text of a small vocabulary, so that it packs, and noise, so that it stores.
function words(size, seed) {
  const vocabulary = ['archive ', 'DOS ', 'the ', 'window\r\n', 'of ', 'KORVAL ', 'chunk ', 'a '];
  let s = '', x = seed;
  while (s.length < size) {
    x = (x * 1103515245 + 12345) >>> 0;
    s += vocabulary[(x >>> 16) % vocabulary.length];
  }
  return Buffer.from(s.slice(0, size));
}
function noise(size, seed) {
  const b = Buffer.alloc(size);
  let x = seed;
  for (let i = 0; i < size; i++) b[i] = (x = (x * 1664525 + 1013904223) >>> 0) >>> 24;
  return b;
}

// `files` (path: bytes) written below `dir`.
function writeTree(dir, files) {
  for (const [p, b] of Object.entries(files)) {
    mkdirSync(join(dir, p, '..'), { recursive: true });
    writeFileSync(join(dir, p), b);
  }
  return dir;
}

// A small tree with every case of a file: packed and stored, empty, in the
// root and two levels down. The last file in archive order (ZZ\LAST.TXT)
// packs, so that its bytes end just before the trailer.
function makeTree(dir, extra = {}) {
  return writeTree(dir, {
    'readme.txt': words(2000, 1),
    'empty.dat': Buffer.alloc(0),
    'docs/manual.txt': words(60000, 2),
    'docs/big.txt': words(1500000, 9), // larger than the worker reads ahead
    'docs/noise.bin': noise(5000, 3),
    'docs/old/notes.txt': words(700, 4),
    'docs/old/a.doc': words(90, 5),
    'zz/last.txt': words(9000, 6),
    ...extra,
  });
}

// korval l's rows and totals, from its listing for scripts: sizes in exact
// bytes, as the page gives them in each size's title.
function korvalListing(archive) {
  const listing = JSON.parse(korvalOk(['l', '--json', archive]).out);
  const bytes = (n) => `${n.toLocaleString('en-US')} ${n === 1 ? 'byte' : 'bytes'}`;
  const ratio = (part, whole) => (whole === 0 ? '-' : `${((100 * part) / whole).toFixed(1)}%`);
  const rows = listing.files.map((f) => ({
    path: f.path, size: bytes(f.unpackedSize), packed: bytes(f.packedSize),
    ratio: ratio(f.packedSize, f.unpackedSize), method: f.method,
  }));
  const t = listing.totals;
  return { rows, totals: { count: t.files, size: bytes(t.unpackedSize), packed: bytes(t.packedSize),
    ratio: ratio(t.packedSize, t.unpackedSize) } };
}

// The median time of `korval ARGS`, as a whole process, in milliseconds.
function korvalTime(args, runs = 9) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    korvalOk(args);
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[runs >> 1];
}

// ---- The browser ----------------------------------------------------------

// Chromium names the files it hands to a page in the locale's encoding: in
// the C locale a file chosen by a name outside ASCII never reaches the page,
// and a folder holding one leaves the page waiting for good. The cases name
// files in UTF-8.
const browserEnv = { ...env, LC_ALL: 'C.UTF-8' };

// Chromium's sandbox needs user namespaces or a set-uid helper, which root,
// a chroot or a container may not give. Without it the browser still runs
// nothing but the page's local files, in a profile thrown away afterwards.
let sandboxed = process.getuid?.() !== 0;
let started = false;

async function launch(args) {
  for (;;) {
    try {
      const browser = await puppeteer.launch({ executablePath: chromium, headless: true, env: browserEnv,
        args: sandboxed ? args : [...args, '--no-sandbox'], defaultViewport: { width: 1000, height: 800 } });
      started = true;
      return browser;
    } catch (e) {
      if (started) throw e;
      if (sandboxed && /sandbox/i.test(e.message)) {
        console.log("Chromium's sandbox cannot start here: running without it");
        sandboxed = false;
        continue;
      }
      const lines = e.message.split('\n').map((l) => l.trim()).filter(Boolean);
      const said = lines.find((l) => /\b(ERROR|FATAL)\b/.test(l))?.replace(/^\[[^\]]*\]\s*/, '') ?? lines[0];
      skip(`Chromium cannot start: ${said}`);
    }
  }
}

// `url` opens the page elsewhere than from its file.
async function withPage(name, body, url = 'file://' + env.KORVAL_PAGE) {
  const profile = join(work, 'profile-' + name);
  const browser = await launch(['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`]);
  const downloads = join(work, 'downloads-' + name);
  mkdirSync(downloads, { recursive: true });
  try {
    const page = await browser.newPage();
    const errors = [], requests = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('request', (r) => {
      if (!/^(file|blob|data):/.test(r.url()) && r.url() !== url) requests.push(r.url());
    });
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.goto(url);
    await page.waitForSelector('body[data-ready=true]', { timeout: 30000 });
    const ui = new Ui(page, downloads);
    await body(ui);
    assert.deepEqual(errors, [], 'errors in the page');
    assert.deepEqual(requests, [], 'requests to the network');
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

class Ui {
  constructor(page, downloads) {
    this.page = page;
    this.downloads = downloads;
  }

  async idle() {
    await this.page.waitForSelector('body[data-busy=false]', { timeout: 120000 });
  }

  async shot(name) {
    await this.page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
  }

  // The change event comes after uploadFile returns: wait for it, then for
  // the work it starts.
  async upload(selector, ...paths) {
    const input = await this.page.$(selector);
    await input.evaluate((e) => {
      e.dataset.changed = 'no';
      e.addEventListener('change', () => { e.dataset.changed = 'yes'; }, { once: true, capture: true });
    });
    await input.uploadFile(...paths);
    await this.page.waitForSelector(`${selector}[data-changed=yes]`);
    await this.idle();
  }

  async open(path) {
    await this.page.evaluate(() => { document.querySelector('#open-status').textContent = ''; });
    await this.upload('#open-input', path);
    await this.page.waitForFunction(() => document.querySelector('#open-status').textContent !== '');
    await this.idle();
    return this.text('#open-status');
  }

  text(selector) {
    return this.page.$eval(selector, (e) => e.textContent.trim());
  }

  async click(selector) {
    await this.page.click(selector);
    await this.idle();
  }

  // The rows drawn: sizes as shown and, in their titles, in bytes.
  rows() {
    return this.page.$$eval('#rows tr[data-index]', (trs) => trs.map((tr) => ({
      path: tr.querySelector('.path').textContent,
      size: tr.cells[1].title,
      packed: tr.cells[2].title,
      ratio: tr.cells[3].textContent,
      method: tr.cells[4].textContent,
      mark: tr.querySelector('.mark')?.textContent ?? '',
      ticked: tr.querySelector('input.pick').checked,
    })));
  }

  totals() {
    return this.page.$$eval('#listing tfoot td', (tds) => tds.map((td) => td.title || td.textContent));
  }

  async filter(text, recurse = false) {
    await this.page.$eval('#filter-recurse', (e, r) => { e.checked = r; }, recurse);
    await this.page.$eval('#filter', (e) => {
      e.value = '';
      e.dispatchEvent(new Event('input'));
    });
    await this.page.type('#filter', text);
    await this.page.evaluate(() => new Promise((ok) => setTimeout(ok, 400)));
    await this.idle();
  }

  // The file the page downloads next, once complete.
  async download(name, start) {
    const path = join(this.downloads, name);
    rmSync(path, { force: true });
    await start();
    for (let i = 0; i < 600; i++) {
      if (existsSync(path) && !existsSync(path + '.crdownload')) return readFileSync(path);
      await new Promise((ok) => setTimeout(ok, 100));
    }
    throw new Error(`no download of ${name}`);
  }

  // Ticks or unticks the row of `path`.
  async tick(path, on) {
    await this.page.$$eval('#rows tr[data-index]', (trs, p, v) => {
      const box = trs.find((tr) => tr.querySelector('.path').textContent === p).querySelector('input.pick');
      if (box.checked !== v) box.click();
    }, path, on);
  }

  async check(selector, on) {
    await this.page.$eval(selector, (e, v) => {
      if (e.checked !== v) e.click();
    }, on);
  }

  async choose(selector, value) {
    await this.page.select(selector, value);
    await this.idle();
  }

  // Drops files and folders on the element as the system would, through
  // Chromium's own drag and drop.
  async drop(selector, paths) {
    const target = await this.page.$(selector);
    await target.evaluate((e) => e.scrollIntoView({ block: 'center' }));
    const box = await target.boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    const cdp = await this.page.createCDPSession();
    for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, ...at, data });
    await cdp.detach();
  }

  // What has the focus: its id, or its name.
  focused() {
    return this.page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return 'body';
      return e.id ? `#${e.id}` : e.getAttribute('aria-label') || e.textContent.trim();
    });
  }

  // No violation that axe-core finds, in the page as it stands.
  async accessible(what) {
    await this.page.evaluate(axeSource);
    const found = await this.page.evaluate(async () => (await axe.run(document)).violations
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(found, [], `axe-core, ${what}`);
  }
}

const setName = (ui, name) =>
  ui.page.$eval('#archive-name', (e, n) => { e.value = n; e.dispatchEvent(new Event('input')); }, name);

// A ZIP file's entries as unzip lists them: name -> method.
function zipMethods(path) {
  const lines = run('unzip', ['-v', path]).out.split('\n');
  return Object.fromEntries(lines.filter((l) => /^\s*\d+\s+(Defl:|Stored)/.test(l))
    .map((l) => l.trim().split(/\s+/)).map((w) => [w[w.length - 1], w[1]]));
}

// ---- The cases ------------------------------------------------------------

const source = makeTree(join(work, 'tree'));
const archive = join(work, 'tree.sfx');
korvalOk(['a', '-q', archive, source]);

const cases = {
  // The listing is korval l's, and the filter takes what the extractor takes.
  async listing() {
    const expected = korvalListing(archive);
    await withPage('listing', async (ui) => {
      assert.match(await ui.open(archive), /^tree\.sfx holds 8 files \(1\.6 MB\) and runs on Linux x86-64\.$/);
      const rows = await ui.rows();
      assert.deepEqual(rows.map(({ mark, ticked, ...r }) => r), expected.rows);
      const t = expected.totals;
      assert.deepEqual(await ui.totals(), [`${t.count} files`, t.size, t.packed, t.ratio, '']);

      // Sizes in plain words, in powers of 1,000.
      for (const [bytes, text] of [[0, '0 bytes'], [1, '1 byte'], [999, '999 bytes'], [1000, '1.0 KB'],
        [1449, '1.4 KB'], [9949, '9.9 KB'], [9950, '10 KB'], [999499, '999 KB'], [999500, '1.0 MB'],
        [13240293, '13 MB'], [4294967295, '4.3 GB']])
        assert.equal(await ui.page.evaluate((n) => sizeText(n), bytes), text, String(bytes));
      assert.equal(await ui.page.$$eval('#rows tr', (trs) => trs.find((tr) => tr.querySelector('.path')?.textContent === 'DOCS\\BIG.TXT').cells[1].textContent), '1.5 MB');

      // The names assistive tools announce, as the controls are found by.
      // Chromium's search by name passes over file inputs: those are read
      // from their own nodes.
      for (const [role, names] of [['columnheader', ['Name', 'Size', 'Packed', 'Ratio', 'Method']],
        ['button', ['Test', 'Extract all', 'Make archive']], ['combobox', ['Runs on', 'Packing', 'Save to']]])
        for (const n of names) assert.ok(await ui.page.$(`aria/${n}[role="${role}"]`), `${role} ${n}`);
      for (const [id, n] of [['open-input', 'Open archive'], ['add-files', 'Add files'], ['add-folder', 'Add folder']]) {
        const node = await ui.page.accessibility.snapshot({ root: await ui.page.$(`#${id}`) });
        assert.equal(node.name, n, id);
      }

      const byPath = [...expected.rows].map((r) => r.path).sort();
      await ui.click('th[data-key=path] button');
      assert.deepEqual((await ui.rows()).map((r) => r.path), byPath);
      const num = (s) => Number(s.replace(/[^0-9]/g, ''));
      await ui.click('th[data-key=packed] button');
      await ui.click('th[data-key=packed] button');
      const packed = (await ui.rows()).map((r) => num(r.packed));
      assert.deepEqual(packed, [...packed].sort((a, b) => b - a));
      assert.equal(await ui.text('th[data-key=packed][aria-sort=descending] button'), 'Packed');

      // Each filter against the files korval x writes for the same words.
      const filters = [['*.TXT'], ['*.TXT', '-r'], ['docs\\'], ['DOCS\\*.*'], ['docs\\old\\?.doc'],
        ['*.*', '-r'], ['ZZ\\L*.T'], ['*.TXT', 'DOCS\\*.BIN']];
      for (const words of filters) {
        const recurse = words.includes('-r');
        const specs = words.filter((w) => w !== '-r');
        const dest = join(work, 'X' + filters.indexOf(words));
        // A SPEC that matches nothing is named, and korval x then fails.
        const x = run(korval, ['x', '-q', archive, dest, ...words]);
        assert.equal(x.code, /matches no file/.test(x.err) ? 1 : 0, `korval x ${words.join(' ')}: ${x.err}`);
        const written = existsSync(dest) ? [...treeOf(dest).keys()].sort() : [];
        await ui.filter(specs.join(' '), recurse);
        const shown = (await ui.rows()).map((r) => r.path.replace(/\\/g, '/')).sort();
        assert.deepEqual(shown, written, `filter ${words.join(' ')}`);
        assert.equal(await ui.text('#filter-count'), `${written.length} ${written.length === 1 ? 'file matches' : 'files match'}`);
      }
      await ui.shot('filtered');

      // By keyboard alone: from the filter to Test, which runs on Enter.
      await ui.filter('');
      await ui.page.focus('#filter');
      await ui.page.keyboard.press('Tab');
      await ui.page.keyboard.press('Tab');
      assert.equal(await ui.page.evaluate(() => document.activeElement.textContent), 'Test');
      await ui.page.keyboard.press('Enter');
      await ui.page.waitForSelector('.mark.ok');
      await ui.idle();
      assert.deepEqual((await ui.rows()).map((r) => r.mark), Array(8).fill('OK'));

      // The next archive starts afresh: no filter, no subfolders, no sort.
      await ui.filter('*.TXT', true);
      await ui.open(archive);
      assert.deepEqual(await ui.page.evaluate(() => [document.querySelector('#filter').value,
        document.querySelector('#filter-recurse').checked, document.querySelectorAll('[aria-sort=none]').length]), ['', false, 5]);
      assert.deepEqual((await ui.rows()).map((r) => r.path), expected.rows.map((r) => r.path));
    });
  },

  // Test marks every row as korval t does, on a good archive and on one
  // whose last packed file has a byte changed.
  async test() {
    const damaged = join(work, 'damaged.sfx');
    const bytes = readFileSync(archive);
    bytes[bytes.length - 4 - 30] ^= 0x40;
    writeFileSync(damaged, bytes);
    const t = run(korval, ['t', damaged]);
    assert.equal(t.code, 1);
    const failure = t.err.match(/: (ZZ\\LAST\.TXT): (.*)\n/);
    assert.ok(failure, t.err);

    await withPage('test', async (ui) => {
      await ui.open(archive);
      await ui.click('#test-button');
      assert.deepEqual((await ui.rows()).map((r) => r.mark), Array(8).fill('OK'));
      assert.equal(await ui.text('#open-status'), 'tree.sfx: 8 files OK.');

      await ui.open(damaged);
      await ui.click('#test-button');
      const marks = Object.fromEntries((await ui.rows()).map((r) => [r.path, r.mark]));
      for (const [path, mark] of Object.entries(marks))
        assert.equal(mark, path === failure[1] ? failure[2] : 'OK', path);
      assert.equal(await ui.text('#open-status'), 'damaged.sfx: 1 file of 8 failed.');
      await ui.shot('tested-damaged');
    });
  },

  // Extract all gives the whole tree back as a deflated ZIP, whatever the
  // filter shows; ticks survive the filter; one file comes as it is.
  async zip() {
    await withPage('zip', async (ui) => {
      await ui.open(archive);
      await ui.filter('*.TXT');
      assert.equal(await ui.text('#extract-shown'), 'Extract shown (1)');
      const zipPath = join(work, 'all.zip');
      writeFileSync(zipPath, await ui.download('tree.zip', () => ui.click('#extract-all')));
      assert.equal(run('unzip', ['-tq', zipPath]).code, 0, 'unzip -t');
      execFileSync('unzip', ['-q', zipPath, '-d', join(work, 'unzipped')]);
      assertSameTree(treeOf(join(work, 'unzipped')), upcased(treeOf(source)), 'Extract all');
      // Deflated where that shrinks the file, stored where it does not.
      const methods = zipMethods(zipPath);
      assert.equal(methods['DOCS/BIG.TXT'], 'Defl:N');
      assert.equal(methods['DOCS/NOISE.BIN'], 'Stored');
      assert.equal(methods['EMPTY.DAT'], 'Stored');
      assert.ok(statSync(zipPath).size < 0.5 * statSync(archive).size, 'the ZIP is deflated');
      await ui.shot('extracted');
      writeFileSync(zipPath, await ui.download('tree.zip', () => ui.click('#extract-shown')));
      assert.deepEqual(run('unzip', ['-Z1', zipPath]).out.trim().split('\n'), ['README.TXT']);

      // Ticks stay on rows the filter hides, and the box over the rows
      // tells of those shown.
      await ui.filter('');
      await ui.tick('README.TXT', true);
      await ui.tick('DOCS\\MANUAL.TXT', true);
      const all = () => ui.page.$eval('#select-all', (e) => [e.checked, e.indeterminate]);
      assert.deepEqual(await all(), [false, true]);
      await ui.filter('*.TXT');
      assert.deepEqual((await ui.rows()).map((r) => r.ticked), [true]);
      assert.deepEqual(await all(), [true, false]);
      await ui.filter('');
      assert.deepEqual((await ui.rows()).filter((r) => r.ticked).map((r) => r.path), ['README.TXT', 'DOCS\\MANUAL.TXT']);
      assert.equal(await ui.text('#extract-ticked'), 'Extract ticked (2)');
      const picked = (await ui.rows()).filter((r) => r.ticked).map((r) => r.path);
      writeFileSync(zipPath, await ui.download('tree.zip', () => ui.click('#extract-ticked')));
      assert.deepEqual(run('unzip', ['-Z1', zipPath]).out.trim().split('\n'), picked.map((p) => p.replace(/\\/g, '/')));
      await ui.check('#select-all', true);
      assert.deepEqual((await ui.rows()).map((r) => r.ticked), Array(8).fill(true));
      await ui.check('#select-all', false);
      assert.equal(await ui.text('#extract-ticked'), 'Extract ticked (0)');

      const one = await ui.download('MANUAL.TXT', () => ui.click('button[aria-label="Save DOCS\\\\MANUAL.TXT"]'));
      assert.ok(one.equals(readFileSync(join(source, 'docs/manual.txt'))));

      // Files of several of the deflater's steps, which the worker decodes a
      // step at a time: packed text, deflated; stored noise, which deflating
      // does not shrink, stored.
      const large = writeTree(join(work, 'large'), { 'text.txt': words(3500000, 11), 'noise.bin': noise(2500000, 12) });
      const largeArchive = join(work, 'large.sfx');
      korvalOk(['a', '-q', largeArchive, large]);
      await ui.open(largeArchive);
      const largeZip = join(work, 'large.zip');
      writeFileSync(largeZip, await ui.download('large.zip', () => ui.click('#extract-all')));
      assert.equal(run('unzip', ['-tq', largeZip]).code, 0, 'unzip -t of the large files');
      execFileSync('unzip', ['-q', largeZip, '-d', join(work, 'large-unzipped')]);
      assertSameTree(treeOf(join(work, 'large-unzipped')), upcased(treeOf(large)), 'the large files');
      assert.deepEqual(zipMethods(largeZip), { 'TEXT.TXT': 'Defl:N', 'NOISE.BIN': 'Stored' });
    });
  },

  // Served by a plain web server, the page writes the tree into a folder;
  // the browser's own private folder stands in for the one a user picks.
  // Over files that are there, it asks once.
  async folder() {
    const server = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(readFileSync(env.KORVAL_PAGE));
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    const url = `http://127.0.0.1:${server.address().port}/korval.html`;
    const writtenTree = async (ui) => new Map((await ui.page.evaluate(async () => {
      const files = [];
      const walk = async (dir, prefix) => {
        for await (const [name, handle] of dir.entries()) {
          if (handle.kind === 'directory') await walk(handle, `${prefix}${name}/`);
          else files.push([prefix + name, [...new Uint8Array(await (await handle.getFile()).arrayBuffer())]]);
        }
      };
      await walk(await navigator.storage.getDirectory(), '');
      return files;
    })).map(([p, b]) => [p, Buffer.from(b)]));
    const answer = async (ui, button) => {
      await ui.page.waitForSelector('#overwrite[open]');
      await ui.page.click(`#overwrite button[value=${button}]`);
      await ui.idle();
    };
    try {
      await withPage('folder', async (ui) => {
        await ui.open(archive);
        const summary = await ui.text('#open-status');
        // A cancelled picker says nothing.
        await ui.page.evaluate(() => {
          window.showDirectoryPicker = () => Promise.reject(new DOMException('The user aborted a request.', 'AbortError'));
        });
        await ui.choose('#save-to', 'folder');
        await ui.click('#extract-all');
        assert.equal(await ui.text('#open-status'), summary);
        assert.equal(await ui.page.$eval('#open-status', (e) => e.classList.contains('error')), false);

        await ui.page.evaluate(() => {
          window.showDirectoryPicker = () => navigator.storage.getDirectory();
        });
        await ui.click('#extract-all');
        assert.match(await ui.text('#open-status'), /^8 files written into the folder/);
        const expected = upcased(treeOf(source));
        assertSameTree(await writtenTree(ui), expected, 'Extract to folder');

        // Again over what is there: skipped, the changed file is kept;
        // replaced, it is as archived.
        await ui.page.evaluate(async () => {
          const root = await navigator.storage.getDirectory();
          const w = await (await root.getFileHandle('README.TXT')).createWritable();
          await w.write('changed');
          await w.close();
        });
        await ui.page.click('#extract-all');
        await answer(ui, 'skip');
        assert.match(await ui.text('#open-status'), /8 files were already there and kept\./);
        assert.equal((await writtenTree(ui)).get('README.TXT').toString(), 'changed');
        await ui.page.click('#extract-all');
        await answer(ui, 'cancel');
        assert.match(await ui.text('#open-status'), /^Nothing was written into the folder/);
        await ui.page.click('#extract-all');
        await answer(ui, 'replace');
        assert.match(await ui.text('#open-status'), /^8 files written into the folder/);
        assertSameTree(await writtenTree(ui), expected, 'replaced');
        assert.equal(await ui.focused(), '#extract-all');

        // Cancelled, the files written stay whole, and no other is begun.
        const many = join(work, 'many');
        for (let i = 0; i < 40; i++) {
          mkdirSync(join(many, 'M'), { recursive: true });
          writeFileSync(join(many, 'M', `F${i}.TXT`), words(2 << 20, 40 + i));
        }
        const manyArchive = join(work, 'many.sfx');
        korvalOk(['a', '-q', '-1', manyArchive, many]);
        await ui.page.evaluate(async () => {
          const root = await navigator.storage.getDirectory();
          for await (const [name] of root.entries()) await root.removeEntry(name, { recursive: true });
        });
        await ui.open(manyArchive);
        await ui.page.click('#extract-all');
        await ui.page.waitForSelector('#open-cancel', { visible: true });
        await ui.page.click('#open-cancel');
        await ui.idle();
        const cancelled = (await ui.text('#open-status')).match(/^Cancelled: (\d+) files? (was|were) written into the folder/);
        assert.ok(cancelled, await ui.text('#open-status'));
        console.log(`cancelled after ${cancelled[1]} of 40 files`);
        const kept = await writtenTree(ui);
        assert.equal(kept.size, Number(cancelled[1]));
        const whole = upcased(treeOf(many));
        for (const [path, bytes] of kept) assert.ok(bytes.equals(whole.get(path)), `${path} is not whole`);

        // A large file that proves damaged only once much of it is written
        // leaves nothing of itself.
        const damaged = writeTree(join(work, 'damaged'), { 'big.txt': words(3000000, 13), 'small.txt': words(100, 14) });
        const damagedArchive = join(work, 'damaged.sfx');
        korvalOk(['a', '-q', damagedArchive, damaged]);
        const bytes = readFileSync(damagedArchive);
        bytes[bytes.length >> 1] ^= 0xFF;
        writeFileSync(damagedArchive, bytes);
        await ui.page.evaluate(async () => {
          const root = await navigator.storage.getDirectory();
          for await (const [name] of root.entries()) await root.removeEntry(name, { recursive: true });
        });
        await ui.open(damagedArchive);
        await ui.click('#extract-all');
        assert.match(await ui.text('#open-status'), /^1 file written into the folder .* 1 file was left out, as marked \(BIG\.TXT: /);
        assert.deepEqual([...(await writtenTree(ui)).keys()], ['SMALL.TXT']);

        // Over HTTP the older entries API reads a dropped folder too.
        await ui.page.evaluate(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; });
        await ui.drop('#make-drop', [source]);
        await ui.page.waitForFunction(() => /files to store/.test(document.querySelector('#scan-status').textContent));
        assert.match(await ui.text('#scan-status'), /^8 files to store/);
      }, url);
    } finally {
      server.close();
    }
  },

  // Made from a folder, the page's bytes are korval a's; the Linux file
  // runs here and the DOS one is left for the DOS suite.
  async make() {
    const made = env.KORVAL_PAGE_MADE;
    mkdirSync(made, { recursive: true });
    // korval a's archives of the same folder, under the same names: a DOS
    // one must be named as DOS runs it.
    const references = join(work, 'reference');
    mkdirSync(references, { recursive: true });
    await withPage('make', async (ui) => {
      await ui.upload('#add-folder', source);
      assert.match(await ui.text('#scan-status'), /^8 files to store, 1\.6 MB\.$/);
      assert.deepEqual(await ui.page.$$eval('#level option', (o) => o.map((e) => e.textContent)),
        ['Smallest file (slowest)', 'Fastest', 'Store only, no packing']);
      for (const [extractor, level] of [['dos', '9'], ['dos', '1'], ['linux-x86_64', '9'], ['linux-x86_64', '1']]) {
        const dos = extractor === 'dos';
        const name = dos ? `PAGE${level}.EXE` : `page${level}.sfx`;
        await ui.choose('#extractor', extractor);
        await ui.choose('#level', level);
        await setName(ui, name);
        await ui.idle();
        const bytes = await ui.download(name, () => ui.click('#make-button'));
        const reference = join(references, name);
        korvalOk(['a', '-q', `-${level}`, ...(dos ? ['--dos'] : []), reference, source]);
        assert.ok(bytes.equals(readFileSync(reference)), `${name} differs from korval a's`);
        writeFileSync(join(made, name), bytes, { mode: 0o755 });
        // How to run it, and the focus on the file made.
        const help = await ui.text('#run-help');
        if (dos) assert.match(help, new RegExp(`MS-DOS .*${name} FOLDER`));
        else assert.match(help, new RegExp(`chmod \\+x ${name}.*\\./${name} FOLDER`));
        assert.equal(await ui.focused(), '#make-download');
        if (!dos) {
          const dest = join(work, 'ran-' + level);
          mkdirSync(dest);
          const r = run(join(made, name), ['OUT'], dest);
          assert.equal(r.code, 8, r.out);
          assertSameTree(treeOf(join(dest, 'OUT')), upcased(treeOf(source)), `${name} run`);
        }
      }
      await ui.shot('made');

      // Every target korval lists with its extractor is offered, under its
      // name and label, and makes korval a --target's bytes.
      const listed = korvalOk(['targets']).out.split('\n\n')[0].split('\n').slice(1).map((l) => ({
        name: l.slice(0, 14).trim(), label: l.slice(15, 43).trim(), found: l.slice(44, 54).trim() !== '-' }));
      assert.ok(listed.length >= 8, 'korval targets');
      const offered = await ui.page.$$eval('#extractor option', (o) => o.map((e) => [e.value, e.textContent]));
      assert.deepEqual(offered, listed.filter((t) => t.found).map((t) => [t.name, t.label]));
      await ui.choose('#level', '1');
      for (const [target] of offered) {
        await ui.choose('#extractor', target);
        const exe = await ui.page.evaluate((t) => targets.find((x) => x.name === t).exeName, target);
        const name = exe ? `T${offered.findIndex(([t]) => t === target)}.EXE` : `${target}.sfx`;
        await setName(ui, name);
        await ui.idle();
        const bytes = await ui.download(name, () => ui.click('#make-button'));
        const reference = join(references, name);
        korvalOk(['a', '-q', '-1', '--target', target, reference, source]);
        assert.ok(bytes.equals(readFileSync(reference)), `${target}: ${name} differs from korval a's`);
      }
    });
  },

  // Names the extractor could not reproduce are shown with korval a's
  // reasons; left out, the rest is what korval a makes without them. A DOS
  // file must be named as DOS runs it. A directory too large for the format
  // is known as soon as the files are added.
  async unstorable() {
    // A backslash in a file's name, which the browser gives as a slash in
    // the path of a folder's file, and a name in UTF-8.
    const unstorable = ['docs/longname.text', 'docs/back\\slash.txt', 'café.txt'];
    const tree = makeTree(join(work, 'odd'), {
      ...Object.fromEntries(unstorable.map((p, i) => [p, words(10, 20 + i)])), 'ok.txt': words(10, 8) });
    const refused = run(korval, ['a', '-q', '--dos', join(work, 'odd.exe'), tree]);
    assert.equal(refused.code, 1);
    // korval's line for each name, as the page shows it: from the folder's name on.
    // korval writes a byte outside printable ASCII as \xNN for a terminal;
    // the page shows the name itself.
    const unescaped = refused.err.replace(/\\x([0-9a-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16)));
    const reasons = Buffer.from(unescaped, 'latin1').toString().split('\n')
      .filter((l) => l.startsWith(`korval: ${tree}/`)).map((l) => l.replace(`korval: ${tree}/`, 'odd/'));
    assert.equal(reasons.length, unstorable.length, refused.err);
    // Files enough that their names pass the directory's 65,535 bytes.
    const crowd = join(work, 'crowd');
    mkdirSync(crowd);
    for (let i = 0; i < 3000; i++) writeFileSync(join(crowd, `F${String(i).padStart(20, '0')}.TXT`), '');
    const crowdRefused = run(korval, ['a', '-q', join(work, 'crowd.sfx'), crowd]);
    assert.equal(crowdRefused.code, 1);
    const tooLarge = crowdRefused.err.match(/the directory of these [\d,]+ files would take [^\n]*/);
    assert.ok(tooLarge, crowdRefused.err);
    await withPage('unstorable', async (ui) => {
      await ui.upload('#add-folder', tree);
      await ui.choose('#extractor', 'dos');
      await ui.page.waitForSelector('#problems li');
      assert.deepEqual(await ui.page.$$eval('#problems li', (l) => l.map((e) => e.textContent)), reasons);
      assert.equal(await ui.page.$eval('#make-button', (b) => b.disabled), true);

      for (const [name, problem] of [['odd.sfx', /does not end in \.EXE/], ['LONGNAME1.EXE', /8\.3/],
        ['CON.EXE', /device/], ['odd.exe', null]]) {
        await setName(ui, name);
        await ui.idle();
        const shown = await ui.text('#name-problem');
        if (problem) assert.match(shown, problem, name);
        else assert.equal(shown, '', name);
      }
      await ui.shot('unstorable');
      await ui.check('#leave-out', true);
      const bytes = await ui.download('ODD.EXE', () => ui.click('#make-button'));
      for (const p of unstorable) rmSync(join(tree, p));
      korvalOk(['a', '-q', '--dos', join(work, 'without.exe'), tree]);
      assert.ok(bytes.equals(readFileSync(join(work, 'without.exe'))));

      await ui.click('#clear-inputs');
      await ui.choose('#extractor', 'linux-x86_64');
      await ui.upload('#add-folder', crowd);
      await ui.page.waitForFunction(() => /No archive can be made/.test(document.querySelector('#scan-status').textContent));
      assert.ok((await ui.text('#scan-status')).includes(tooLarge[0]), await ui.text('#scan-status'));
      assert.equal(await ui.page.$eval('#make-button', (b) => b.disabled), true);
    });
  },

  // A 100 MB file: the page answers while the worker packs it, the progress
  // bar moves with its percentage and bytes, Cancel stops it with nothing
  // saved, and packed again the bytes are korval a's.
  async large() {
    const dir = writeTree(join(work, 'large'), { 'big.txt': Buffer.concat([words(60 << 20, 11), noise(40 << 20, 12)]) });
    await withPage('large', async (ui) => {
      await ui.upload('#add-files', join(dir, 'big.txt'));
      await ui.choose('#extractor', 'linux-x86_64');
      await ui.choose('#level', '1');
      await ui.page.focus('#make-button');
      await ui.page.keyboard.press('Enter');
      await ui.page.waitForFunction(() => document.querySelector('#make-progress').value > 0);
      await ui.page.waitForSelector('#make-cancel:focus');
      assert.match(await ui.text('#make-work-text'), /^\d+% · [\d.]+ MB of 105 MB$/);
      await ui.page.keyboard.press('Enter');
      await ui.idle();
      assert.match(await ui.text('#make-status'), /^Cancelled/);
      assert.equal(await ui.page.$eval('#made-view', (e) => e.hidden), true);
      assert.equal(await ui.focused(), '#make-button');
      await ui.page.waitForSelector('body[data-ready=true]');
      assert.deepEqual(readdirSync(ui.downloads), [], 'nothing saved');

      const saved = ui.download('archive.sfx', () => ui.page.click('#make-button'));
      await ui.page.waitForSelector('body[data-busy=true]');
      // An archive opened meanwhile is not passed over without a word.
      await (await ui.page.$('#open-input')).uploadFile(archive);
      await ui.page.waitForFunction(() => document.querySelector('#open-status').textContent !== '');
      assert.match(await ui.text('#open-status'), /^tree\.sfx is not opened: /);
      const progress = [];
      let slowest = 0;
      while (progress.length < 200) {
        const start = performance.now();
        const [busy, value] = await ui.page.evaluate(() =>
          [document.body.dataset.busy, document.querySelector('#make-progress').value]);
        slowest = Math.max(slowest, performance.now() - start);
        if (busy !== 'true') break;
        progress.push(value);
        await new Promise((ok) => setTimeout(ok, 100));
      }
      const bytes = await saved;
      console.log(`${progress.length} samples while packing; the page answered within ${slowest.toFixed(0)} ms`);
      // Answers with the bar at several places while the pack runs prove the
      // work is off the page's thread; a time bound would only measure the
      // machine's load.
      assert.ok(new Set(progress.filter((v) => v > 0 && v < 1)).size >= 3, `progress: ${progress}`);
      // A file the page is given is stored under its own name, as korval a
      // stores a name without a folder.
      korvalOk(['a', '-q', '-1', join(work, 'large.sfx'), 'big.txt'], dir);
      assert.ok(bytes.equals(readFileSync(join(work, 'large.sfx'))));
      assert.match(await ui.open(archive), /8 files/);
    });
  },

  // A 5,000-file archive opens and tests about as fast as korval lists and
  // tests it, and sorting, ticking and scrolling never hold the page. The
  // bounds leave room for a loaded machine; bench/web_bench.mjs has the
  // figures.
  async many() {
    const dir = join(work, 'many');
    for (let d = 0; d < 50; d++) {
      mkdirSync(join(dir, `D${d}`), { recursive: true });
      for (let f = 0; f < 100; f++) writeFileSync(join(dir, `D${d}`, `F${f}.TXT`), words(200 + 37 * f, d * 100 + f));
    }
    const many = join(work, 'many.sfx');
    korvalOk(['a', '-q', many, dir]);
    await withPage('many', async (ui) => {
      const opens = [], tests = [];
      for (let i = 0; i < 3; i++) {
        opens.push(await timeOpen(ui.page, many));
        await ui.idle();
        tests.push(await timeInPage(ui.page, () => document.querySelector('#test-button').click(),
          () => /OK\.$/.test(document.querySelector('#open-status').textContent)));
        await ui.idle();
      }
      const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
      const open = median(opens), test = median(tests);
      const list = korvalTime(['l', many]), check = korvalTime(['t', '-q', many]);
      console.log(`5,000 files: open ${open.toFixed(0)} ms (korval l ${list.toFixed(1)} ms), ` +
        `test ${test.toFixed(0)} ms (korval t ${check.toFixed(1)} ms)`);
      // Twice the bounds: korval l's time + 0.3 s + 0.2 s, 5 times korval t.
      assert.ok(open <= 2 * (list + 500), `open: ${open} ms`);
      assert.ok(test <= 2 * 5 * check + 100, `test: ${test} ms against korval t's ${check} ms`);
      assert.equal(await ui.text('#open-status'), 'many.sfx: 5,000 files OK.');
      assert.ok((await ui.rows()).length < 100, 'only the rows in view are drawn');

      // Sorting, ticking all and scrolling through.
      const longest = await longestTask(ui.page, async () => {
        for (const key of ['unpacked', 'path', 'ratio']) await ui.click(`th[data-key=${key}] button`);
        await ui.check('#select-all', true);
        await ui.check('#select-all', false);
        for (let y = 0; y < 5000 * 40; y += 20000) {
          await ui.page.$eval('#table-wrap', (e, top) => { e.scrollTop = top; }, y);
          await ui.page.evaluate(() => new Promise((ok) => requestAnimationFrame(ok)));
        }
      });
      console.log(`the longest task while sorting, ticking and scrolling: ${longest.toFixed(0)} ms`);
      assert.ok(longest <= 300, `the page was held ${longest} ms`);
      assert.ok((await ui.rows()).length > 0, 'rows in view at the end');
    });
  },

  // Files and folders dropped on a page opened from disk: through the File
  // System Access API, and through the entries API, which there cannot read
  // a folder: that is said, and the rest is taken.
  async drop() {
    await withPage('drop', async (ui) => {
      await ui.drop('#make-drop', [join(source, 'readme.txt'), join(source, 'docs')]);
      await ui.page.waitForFunction(() => /files to store/.test(document.querySelector('#scan-status').textContent));
      assert.deepEqual(await ui.page.$$eval('#inputs li', (l) => l.map((e) => e.textContent)),
        ['readme.txt', 'docs/ (a folder of 5 files)']);
      assert.match(await ui.text('#scan-status'), /^6 files to store/);
      assert.equal(await ui.text('#drop-status'), '');
      await ui.drop('#open-drop', [archive]);
      await ui.page.waitForFunction(() => /holds/.test(document.querySelector('#open-status').textContent));
      await ui.idle();

      await ui.click('#clear-inputs');
      await ui.page.evaluate(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; });
      await ui.drop('#make-drop', [join(source, 'zz'), join(source, 'readme.txt')]);
      await ui.page.waitForFunction(() => document.querySelector('#drop-status').textContent !== '');
      await ui.idle();
      assert.equal(await ui.text('#drop-status'),
        'This browser did not let the page read zz: add it with Add files or Add folder instead.');
      assert.deepEqual(await ui.page.$$eval('#inputs li', (l) => l.map((e) => e.textContent)), ['readme.txt']);
      await ui.drop('#open-drop', [join(source, 'docs')]);
      await ui.page.waitForFunction(() => /is a folder/.test(document.querySelector('#open-status').textContent));
      await ui.drop('#open-drop', [archive]);
      await ui.page.waitForFunction(() => /holds/.test(document.querySelector('#open-status').textContent));
      await ui.idle();
    });
  },

  // The look: light and dark, desktop and phone, each main view in a
  // screenshot, with no horizontal scrolling on a phone and every column
  // within reach; axe-core finds nothing in any of them.
  async look() {
    const long = join(work, 'long');
    const deep = 'A_RATHER_LONG_FOLDER/WITH_A_LONGER_ONE';
    makeTree(long, { [`${deep}/FILE_WITH_A_LONG_NAME.TXT`]: words(100, 30) });
    const longArchive = join(work, 'long.sfx');
    korvalOk(['a', '-q', longArchive, long]);
    await withPage('look', async (ui) => {
      const ink = () => ui.page.evaluate(() => [getComputedStyle(document.body).color, getComputedStyle(document.documentElement).backgroundColor]);
      const views = {
        async start() {},
        async listing() { await ui.open(longArchive); },
        async tested() { await ui.click('#test-button'); },
        async making() {
          await ui.upload('#add-folder', long);
          await ui.choose('#extractor', 'dos');
        },
        async made() {
          await ui.choose('#extractor', 'linux-x86_64');
          await ui.download('archive.sfx', () => ui.click('#make-button'));
        },
      };
      const colours = {};
      for (const [view, reach] of Object.entries(views)) {
        await reach();
        for (const [device, width, height] of [['desktop', 1000, 800], ['phone', 390, 844]]) {
          await ui.page.setViewport({ width, height });
          for (const scheme of ['light', 'dark']) {
            await ui.page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
            await ui.page.evaluate(() => new Promise((ok) => requestAnimationFrame(ok)));
            colours[scheme] = await ink();
            await ui.shot(`${view}-${scheme}-${device}`);
            if (device === 'phone') {
              assert.ok(await ui.page.evaluate(() => document.documentElement.scrollWidth <= 390),
                `${view} is wider than a phone`);
              if (view !== 'start') {
                // Every column reachable: the list scrolls sideways in its own box.
                const reach = await ui.page.evaluate(() => {
                  const wrap = document.querySelector('#table-wrap');
                  if (!wrap.offsetParent) return true;
                  wrap.scrollLeft = wrap.scrollWidth;
                  const box = wrap.getBoundingClientRect();
                  const last = document.querySelector('th[data-key=method]').getBoundingClientRect();
                  wrap.scrollLeft = 0;
                  return last.right <= box.right + 1 && last.left >= box.left;
                });
                assert.ok(reach, `${view}: the last column is out of reach`);
              }
            }
            await ui.accessible(`${view}, ${scheme}, ${device}`);
          }
        }
        assert.notDeepEqual(colours.light, colours.dark, `${view}: dark is light`);
      }
    });
  },

  // The focus after every action, and the list as one stop of the Tab key
  // with the arrow keys inside it.
  async keyboard() {
    const paths = korvalListing(archive).rows.map((r) => r.path);
    await withPage('keyboard', async (ui) => {
      const key = async (name) => {
        const [held, pressed] = name.includes('+') ? name.split('+') : [null, name];
        if (held) await ui.page.keyboard.down(held);
        await ui.page.keyboard.press(pressed);
        if (held) await ui.page.keyboard.up(held);
        await ui.idle();
      };
      await ui.open(archive);
      // From the sort buttons a single Tab passes the rows, whatever their count.
      await ui.page.focus('th[data-key=method] button');
      await key('Tab');
      assert.equal(await ui.focused(), `Tick ${paths[0]}`);
      await key('Tab');
      assert.equal(await ui.focused(), '#add-files');
      await key('Shift+Tab');
      assert.equal(await ui.focused(), `Tick ${paths[0]}`);
      await key('ArrowDown');
      await key('ArrowDown');
      await key('ArrowRight');
      assert.equal(await ui.focused(), `Save ${paths[2]}`);
      await key('End');
      assert.equal(await ui.focused(), `Save ${paths[7]}`);
      await key('ArrowLeft');
      await key(' ');
      assert.equal(await ui.text('#extract-ticked'), 'Extract ticked (1)');
      await key('Home');
      await key('ArrowDown');
      await key('ArrowRight');
      assert.equal(paths[1], 'README.TXT');
      const one = await ui.download('README.TXT', () => key('Enter'));
      assert.ok(one.equals(readFileSync(join(source, 'readme.txt'))));
      assert.equal(await ui.focused(), 'Save README.TXT');

      for (const button of ['#test-button', '#extract-all', '#extract-ticked']) {
        await ui.page.focus(button);
        if (button === '#test-button') await key('Enter');
        else await ui.download('tree.zip', () => key('Enter'));
        assert.equal(await ui.focused(), button, button);
      }
      await ui.upload('#add-folder', source);
      await ui.choose('#extractor', 'linux-x86_64');
      await ui.page.focus('#make-button');
      await ui.download('archive.sfx', () => key('Enter'));
      assert.equal(await ui.focused(), '#make-download');
      await ui.page.focus('#clear-inputs');
      await key('Enter');
      assert.equal(await ui.focused(), '#add-files');
    });
  },

  // Damaged and hostile archives: a message or refused rows, and the page
  // goes on working.
  async hostile() {
    const dir = join(work, 'hostile');
    mkdirSync(dir);
    execFileSync(env.KORVAL_HOSTILE, [dir, join(env.KORVAL_BIN, 'molv')]);
    const whole = readFileSync(archive);
    writeFileSync(join(dir, 'truncated.sfx'), whole.subarray(0, whole.length >> 1));
    writeFileSync(join(dir, 'tiny.sfx'), whole.subarray(0, 6));
    writeFileSync(join(dir, 'text.txt'), 'not an archive at all\n');
    execFileSync('zip', ['-qj', join(dir, 'docs.zip'), join(source, 'readme.txt')]);

    await withPage('hostile', async (ui) => {
      for (const [name, message] of [
        ['truncated.sfx', /^truncated\.sfx cannot be opened: not an archive \(no archive header where the trailer points\)\.$/],
        ['tiny.sfx', /cannot be opened: not an archive \(too short\)/],
        ['text.txt', /cannot be opened: not an archive/],
        ['docs.zip', /^docs\.zip is a ZIP file, not a self-extracting file: open it with your system's own archive tool\.$/],
        ['malformed.sfx', /cannot be opened: the directory is damaged/]]) {
        assert.match(await ui.open(join(dir, name)), message, name);
        assert.equal(await ui.page.$eval('#archive-view', (e) => e.hidden), true);
        if (name === 'malformed.sfx') await ui.shot('hostile-refused');
        assert.match(await ui.open(archive), /8 files/, `usable after ${name}`);
      }

      // Behind another program, the archive opens; the page says whose it is not.
      korvalOk(['a', '-q', '--stub', '/bin/true', join(dir, 'custom.sfx'), 'readme.txt'], source);
      assert.equal(await ui.open(join(dir, 'custom.sfx')),
        'custom.sfx holds 1 file (2.0 KB) behind a program that is not one of korval’s extractors.');

      assert.match(await ui.open(join(dir, 'traversal.sfx')), /4 files are refused/);
      const marks = Object.fromEntries((await ui.rows()).map((r) => [r.path, r.mark]));
      assert.deepEqual(marks, {
        '..|UP.TXT': 'refused: its stored name leads out of the destination',
        'GOOD.TXT': '',
        '..\\PARENT.TXT': 'refused: its stored name leads out of the destination',
        'SUB\\..\\BACK.TXT': 'refused: its stored name leads out of the destination',
        'C:\\DRIVE.TXT': 'refused: its stored name leads out of the destination',
      });
      await ui.shot('hostile-traversal');
      const zip = await ui.download('traversal.zip', () => ui.click('#extract-all'));
      writeFileSync(join(work, 'traversal.zip'), zip);
      assert.deepEqual(run('unzip', ['-Z1', join(work, 'traversal.zip')]).out.trim().split('\n'), ['GOOD.TXT']);
      assert.match(await ui.text('#open-status'), /^1 file saved in traversal\.zip \([^)]*\)\. 4 files were left out/);

      // Names that korval l shows escaped are shown so.
      const unprintable = join(dir, 'unprintable.sfx');
      // The rows stand between the heading and column names and the totals.
      const listed = korvalOk(['l', unprintable]).out.split('\n').slice(2, 4).map((l) => l.split(/\s+/).pop());
      assert.deepEqual(listed, ['CAF\\x82.TXT', 'A\\x7f\\x01.TXT']);
      await ui.open(unprintable);
      assert.deepEqual((await ui.rows()).map((r) => r.path), listed);
      await ui.click('#test-button');
      assert.deepEqual((await ui.rows()).map((r) => r.mark), ['OK', 'OK']);

      // Damaged files are marked and left out. An archive whose entries lie
      // outside its data or share bytes is damaged, as korval t tells, and
      // nothing of it is extracted, as by korval x; records that share one
      // entry each test good.
      for (const [name, bad, why] of [['cut-short.sfx', 'LAST.BIN', /^its data reaches past the end/],
        ['garbage.sfx', 'NOISE.BIN', /^(?!OK$)./], ['shared.sfx', null, null]]) {
        const damaged = run(korval, ['t', join(dir, name)]).err.match(/: damaged: (.*)\n/);
        const says = damaged && `${name} is damaged: ${damaged[1]}`;
        const opened = await ui.open(join(dir, name));
        if (says) assert.ok(opened.includes(says), opened);
        await ui.click('#test-button');
        for (const r of await ui.rows())
          assert.match(r.mark, r.path === bad ? why : /^OK$/, `${name}: ${r.path}`);
        if (says) {
          assert.ok((await ui.text('#open-status')).includes(says), name);
          const x = run(korval, ['x', '-q', join(dir, name), join(work, 'x-' + name)]);
          assert.match(x.err, /nothing extracted/, name);
          for (const control of ['#extract-all', '#rows button.save']) {
            await ui.click(control);
            assert.equal(await ui.text('#open-status'), `${says}; nothing is extracted.`, `${name}: ${control}`);
          }
        } else {
          const zipped = await ui.download(name.replace('.sfx', '.zip'), () => ui.click('#extract-all'));
          writeFileSync(join(work, 'left.zip'), zipped);
          assert.equal(run('unzip', ['-Z1', join(work, 'left.zip')]).out.trim().split('\n').includes(bad), false);
        }
      }
      assert.match(await ui.open(archive), /8 files/);
    });
  },
};

const name = process.argv[2];
if (!cases[name]) {
  console.error(`usage: node page_test.mjs ${Object.keys(cases).join('|')}`);
  process.exit(2);
}
await cases[name]();
console.log(`${name}: passed`);
