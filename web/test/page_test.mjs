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
import { createServer } from 'node:http';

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
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  skip('puppeteer-core is not installed (npm ci in web/)');
}
if (!chromium) skip('Chromium not found in PATH');
if (!executable(chromium)) skip(`Chromium ${chromium} cannot be run`);

const korval = join(env.KORVAL_BIN, 'korval');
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

// A small tree with every case of a file: packed and stored, empty, in the
// root and two levels down. The last file in archive order (ZZ\LAST.TXT)
// packs, so that its bytes end just before the trailer.
function makeTree(dir, extra = {}) {
  const files = {
    'readme.txt': words(2000, 1),
    'empty.dat': Buffer.alloc(0),
    'docs/manual.txt': words(60000, 2),
    'docs/big.txt': words(1500000, 9), // larger than the worker reads ahead
    'docs/noise.bin': noise(5000, 3),
    'docs/old/notes.txt': words(700, 4),
    'docs/old/a.doc': words(90, 5),
    'zz/last.txt': words(9000, 6),
    ...extra,
  };
  for (const [p, b] of Object.entries(files)) {
    mkdirSync(join(dir, p, '..'), { recursive: true });
    writeFileSync(join(dir, p), b);
  }
  return dir;
}

// korval l's rows and totals, from its listing for scripts.
function korvalListing(archive) {
  const listing = JSON.parse(korvalOk(['l', '--json', archive]).out);
  const grouped = (n) => n.toLocaleString('en-US');
  const ratio = (part, whole) => (whole === 0 ? '-' : `${((100 * part) / whole).toFixed(1)}%`);
  const rows = listing.files.map((f) => ({
    path: f.path, packed: grouped(f.packedSize), unpacked: grouped(f.unpackedSize),
    ratio: ratio(f.packedSize, f.unpackedSize), method: f.method,
  }));
  const t = listing.totals;
  return { rows, totals: { count: t.files, packed: grouped(t.packedSize), unpacked: grouped(t.unpackedSize),
    ratio: ratio(t.packedSize, t.unpackedSize) } };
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

  rows() {
    return this.page.$$eval('#listing tbody tr', (trs) => trs.map((tr) => ({
      path: tr.querySelector('.path').textContent,
      packed: tr.cells[1].textContent,
      unpacked: tr.cells[2].textContent,
      ratio: tr.cells[3].textContent,
      method: tr.cells[4].textContent,
      mark: tr.querySelector('.mark')?.textContent ?? '',
    })));
  }

  totals() {
    return this.page.$$eval('#listing tfoot td', (tds) => tds.map((td) => td.textContent));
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

  async check(selector, on) {
    await this.page.$eval(selector, (e, v) => {
      if (e.checked !== v) e.click();
    }, on);
  }

  async choose(selector, value) {
    await this.page.select(selector, value);
    await this.idle();
  }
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
      assert.match(await ui.open(archive), /8 files behind the Linux extractor/);
      const rows = await ui.rows();
      assert.deepEqual(rows.map(({ mark, ...r }) => r), expected.rows);
      const t = expected.totals;
      assert.deepEqual(await ui.totals(), [`${t.count} files`, t.packed, t.unpacked, t.ratio, '']);
      await ui.shot('listing');

      // The names assistive tools announce, as the controls are found by.
      // Chromium's search by name passes over file inputs: those are read
      // from their own nodes.
      for (const [role, names] of [['columnheader', ['Name', 'Packed', 'Unpacked', 'Ratio', 'Method']],
        ['button', ['Test', 'Extract all', 'Extract to folder', 'Make archive']], ['combobox', ['Extractor', 'Level']]])
        for (const n of names) assert.ok(await ui.page.$(`aria/${n}[role="${role}"]`), `${role} ${n}`);
      for (const [id, n] of [['open-input', 'Open archive'], ['add-files', 'Add files'], ['add-folder', 'Add folder']]) {
        const node = await ui.page.accessibility.snapshot({ root: await ui.page.$(`#${id}`) });
        assert.equal(node.name, n, id);
      }

      const byPath = [...expected.rows].map((r) => r.path).sort();
      await ui.click('th[data-key=path] button');
      assert.deepEqual((await ui.rows()).map((r) => r.path), byPath);
      const num = (s) => Number(s.replace(/,/g, ''));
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

      // A phone's screen: no sideways scrolling.
      await ui.page.setViewport({ width: 390, height: 844 });
      assert.equal(await ui.page.evaluate(() => document.documentElement.scrollWidth <= 390), true);
      await ui.shot('phone');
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

  // Extract all as ZIP gives the tree back; so do a selection and one file.
  async zip() {
    await withPage('zip', async (ui) => {
      await ui.open(archive);
      const zip = await ui.download('tree.zip', () => ui.click('#extract-all'));
      const zipPath = join(work, 'all.zip');
      writeFileSync(zipPath, zip);
      assert.equal(run('unzip', ['-tq', zipPath]).code, 0, 'unzip -t');
      execFileSync('unzip', ['-q', zipPath, '-d', join(work, 'unzipped')]);
      assertSameTree(treeOf(join(work, 'unzipped')), upcased(treeOf(source)), 'Extract all');
      await ui.shot('extracted');

      await ui.check('tr:nth-child(1) input.pick', true);
      await ui.check('tr:nth-child(3) input.pick', true);
      const picked = (await ui.rows()).filter((_, i) => i === 0 || i === 2).map((r) => r.path);
      const some = await ui.download('tree.zip', () => ui.click('#extract-selected'));
      writeFileSync(zipPath, some);
      const listed = run('unzip', ['-Z1', zipPath]).out.trim().split('\n');
      assert.deepEqual(listed, picked.map((p) => p.replace(/\\/g, '/')));

      const one = await ui.download('MANUAL.TXT', () => ui.click('button[aria-label="Save DOCS\\\\MANUAL.TXT"]'));
      assert.ok(one.equals(readFileSync(join(source, 'docs/manual.txt'))));
    });
  },

  // Served by a plain web server, the page writes the tree into a folder;
  // the browser's own private folder stands in for the one a user picks.
  async folder() {
    const server = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(readFileSync(env.KORVAL_PAGE));
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    const url = `http://127.0.0.1:${server.address().port}/korval.html`;
    try {
      await withPage('folder', async (ui) => {
        await ui.open(archive);
        await ui.page.evaluate(() => {
          window.showDirectoryPicker = () => navigator.storage.getDirectory();
        });
        await ui.click('#extract-folder');
        assert.match(await ui.text('#open-status'), /^8 files written into the folder/);
        const written = await ui.page.evaluate(async () => {
          const files = {};
          const walk = async (dir, prefix) => {
            for await (const [name, handle] of dir.entries()) {
              if (handle.kind === 'directory') await walk(handle, `${prefix}${name}/`);
              else files[prefix + name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
            }
          };
          await walk(await navigator.storage.getDirectory(), '');
          return files;
        });
        const tree = new Map(Object.entries(written).map(([p, b]) => [p, Buffer.from(b)]));
        assertSameTree(tree, upcased(treeOf(source)), 'Extract to folder');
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
      assert.match(await ui.text('#scan-status'), /^8 files to store/);
      for (const [extractor, level] of [['dos', '9'], ['dos', '1'], ['linux', '9'], ['linux', '1']]) {
        const dos = extractor === 'dos';
        const name = dos ? `PAGE${level}.EXE` : `page${level}.sfx`;
        await ui.choose('#extractor', extractor);
        await ui.choose('#level', level);
        await ui.page.$eval('#archive-name', (e, n) => { e.value = n; e.dispatchEvent(new Event('input')); }, name);
        await ui.idle();
        const bytes = await ui.download(name, () => ui.click('#make-button'));
        const reference = join(references, name);
        korvalOk(['a', '-q', `-${level}`, ...(dos ? ['--dos'] : []), reference, source]);
        assert.ok(bytes.equals(readFileSync(reference)), `${name} differs from korval a's`);
        writeFileSync(join(made, name), bytes, { mode: 0o755 });
        if (!dos) {
          const dest = join(work, 'ran-' + level);
          mkdirSync(dest);
          const r = run(join(made, name), ['OUT'], dest);
          assert.equal(r.code, 8, r.out);
          assertSameTree(treeOf(join(dest, 'OUT')), upcased(treeOf(source)), `${name} run`);
        }
      }
      await ui.shot('made');
    });
  },

  // Names the extractor could not reproduce are shown with korval a's
  // reasons; left out, the rest is what korval a makes without them. A DOS
  // file must be named as DOS runs it.
  async unstorable() {
    // A backslash in a file's name, which the browser gives as a slash in
    // the path of a folder's file, and a name in UTF-8.
    const unstorable = ['docs/longname.text', 'docs/back\\slash.txt', 'café.txt'];
    const tree = makeTree(join(work, 'odd'), {
      ...Object.fromEntries(unstorable.map((p, i) => [p, words(10, 20 + i)])), 'ok.txt': words(10, 8) });
    const refused = run(korval, ['a', '-q', '--dos', join(work, 'odd.exe'), tree]);
    assert.equal(refused.code, 1);
    // korval's line for each name, as the page shows it: from the folder's name on.
    const reasons = Buffer.from(refused.err, 'latin1').toString().split('\n')
      .filter((l) => l.startsWith(`korval: ${tree}/`)).map((l) => l.replace(`korval: ${tree}/`, 'odd/'));
    assert.equal(reasons.length, unstorable.length, refused.err);
    await withPage('unstorable', async (ui) => {
      await ui.upload('#add-folder', tree);
      await ui.choose('#extractor', 'dos');
      await ui.page.waitForSelector('#problems li');
      assert.deepEqual(await ui.page.$$eval('#problems li', (l) => l.map((e) => e.textContent)), reasons);
      assert.equal(await ui.page.$eval('#make-button', (b) => b.disabled), true);

      for (const [name, problem] of [['odd.sfx', /does not end in \.EXE/], ['LONGNAME1.EXE', /8\.3/],
        ['CON.EXE', /device/], ['odd.exe', null]]) {
        await ui.page.$eval('#archive-name', (e, n) => { e.value = n; e.dispatchEvent(new Event('input')); }, name);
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
    });
  },

  // A 100 MB file: the page answers while the worker packs it, the progress
  // bar moves, and the bytes are korval a's.
  async large() {
    const dir = join(work, 'large');
    mkdirSync(dir);
    writeFileSync(join(dir, 'big.txt'), Buffer.concat([words(60 << 20, 11), noise(40 << 20, 12)]));
    await withPage('large', async (ui) => {
      await ui.upload('#add-files', join(dir, 'big.txt'));
      await ui.choose('#extractor', 'linux');
      await ui.choose('#level', '1');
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
      korvalOk(['a', '-q', '-1', join(work, 'large.sfx'), join(dir, 'big.txt')]);
      assert.ok(bytes.equals(readFileSync(join(work, 'large.sfx'))));
      assert.match(await ui.open(archive), /8 files/);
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

    await withPage('hostile', async (ui) => {
      for (const [name, message] of [
        ['truncated.sfx', /^truncated\.sfx cannot be opened: not an archive \(no archive header where the trailer points\)\.$/],
        ['tiny.sfx', /cannot be opened: not an archive \(too short\)/],
        ['text.txt', /cannot be opened: not an archive/],
        ['malformed.sfx', /cannot be opened: the directory is damaged/]]) {
        assert.match(await ui.open(join(dir, name)), message, name);
        assert.equal(await ui.page.$eval('#archive-view', (e) => e.hidden), true);
        if (name === 'malformed.sfx') await ui.shot('hostile-refused');
        assert.match(await ui.open(archive), /8 files/, `usable after ${name}`);
      }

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
      assert.match(await ui.text('#open-status'), /1 file saved in traversal\.zip\. 4 files were left out/);

      // Names that korval l shows escaped are shown so.
      const unprintable = join(dir, 'unprintable.sfx');
      const listed = korvalOk(['l', unprintable]).out.split('\n').slice(1, 3).map((l) => l.split(/\s+/).pop());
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
          for (const control of ['#extract-all', 'tbody button.save']) {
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
