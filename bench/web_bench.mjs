// The web page in headless Chromium beside korval on the same tree: how long
// the page takes to open (until its worker is ready), to make a Linux
// self-extracting file of the tree at -9 and -1, and to open and test the -9
// one; korval with one thread, as the page runs, and with all of them.
//   node bench/web_bench.mjs [BUILD_DIR] [TREE] [RUNS]
// BUILD_DIR is a native build that made the page (default build), TREE the
// files to pack (default ../shared/corpus). Needs `npm ci` in web/.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const [build = join(root, 'build'), tree = join(root, '../shared/corpus'), runsText = '3'] =
  process.argv.slice(2);
const runs = Number(runsText);
const buildDir = resolve(build);
const page = join(buildDir, 'web-page/web/korval.html');
const korval = join(buildDir, 'korval');
const puppeteer = createRequire(join(root, 'web/package.json'))('puppeteer-core');
const work = mkdtempSync(join(tmpdir(), 'korval-web-bench-'));

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
// The change event comes after uploadFile returns: wait for it, then for the
// work it starts.
async function upload(tab, selector, path) {
  const input = await tab.$(selector);
  await input.evaluate((e) => {
    e.dataset.changed = 'no';
    e.addEventListener('change', () => { e.dataset.changed = 'yes'; }, { once: true, capture: true });
  });
  await input.uploadFile(path);
  await tab.waitForSelector(`${selector}[data-changed=yes]`);
  await tab.waitForSelector('body[data-busy=false]', { timeout: 600000 });
}

const seconds = (ms) => (ms / 1000).toFixed(2).padStart(7) + ' s';

function timeKorval(args) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    const r = spawnSync(korval, args);
    times.push(performance.now() - start);
    if (r.status !== 0) throw new Error(`korval ${args.join(' ')}: ${r.stderr}`);
  }
  return median(times);
}

async function timePage() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${join(work, 'profile')}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  const result = { open: [], make9: [], make1: [], openArchive: [], test: [] };
  try {
    for (let i = 0; i < runs; i++) {
      const tab = await browser.newPage();
      const cdp = await tab.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: work });
      let start = performance.now();
      await tab.goto('file://' + page);
      await tab.waitForSelector('body[data-ready=true]', { timeout: 60000 });
      result.open.push(performance.now() - start);
      const idle = () => tab.waitForSelector('body[data-busy=false]', { timeout: 600000 });
      await upload(tab, '#add-folder', tree);
      await tab.select('#extractor', 'linux');
      await idle();
      for (const level of ['9', '1']) {
        await tab.select('#level', level);
        await tab.$eval('#archive-name', (e, n) => { e.value = n; e.dispatchEvent(new Event('input')); }, `a${level}.sfx`);
        await idle();
        start = performance.now();
        await tab.click('#make-button');
        await tab.waitForFunction(() => /bytes in/.test(document.querySelector('#make-status').textContent), { timeout: 600000 });
        result['make' + level].push(performance.now() - start);
      }
      const made = join(work, 'a9.sfx');
      for (let t = 0; t < 100 && !existsSync(made); t++) await new Promise((ok) => setTimeout(ok, 100));
      start = performance.now();
      await upload(tab, '#open-input', made);
      await tab.waitForFunction(() => /files behind/.test(document.querySelector('#open-status').textContent))
        .catch(async (e) => { throw new Error(await tab.$eval('#open-status', (s) => s.textContent) + ' / ' + await tab.$eval('#make-status', (s) => s.textContent)); });
      result.openArchive.push(performance.now() - start);
      start = performance.now();
      await tab.click('#test-button');
      await tab.waitForFunction(() => /files OK/.test(document.querySelector('#open-status').textContent), { timeout: 600000 });
      result.test.push(performance.now() - start);
      await tab.close();
      for (const level of ['9', '1']) rmSync(join(work, `a${level}.sfx`), { force: true });
    }
  } finally {
    await browser.close();
  }
  return Object.fromEntries(Object.entries(result).map(([k, v]) => [k, median(v)]));
}

const out = join(work, 'korval.sfx');
const bytes = spawnSync('du', ['-sb', tree], { encoding: 'utf8' }).stdout.split('\t')[0];
console.log(`page ${page}: ${statSync(page).size.toLocaleString('en-US')} bytes`);
console.log(`tree ${tree}: ${Number(bytes).toLocaleString('en-US')} bytes; median of ${runs} runs\n`);
const p = await timePage();
const make1 = [timeKorval(['a', '-q', '-1', '--threads', '1', out, tree]), timeKorval(['a', '-q', '-1', out, tree])];
const make9 = [timeKorval(['a', '-q', '-9', '--threads', '1', out, tree]), timeKorval(['a', '-q', '-9', out, tree])];
const rows = [
  ['open the page (worker ready)', p.open, null, null],
  ['make -9', p.make9, ...make9],
  ['make -1', p.make1, ...make1],
  ['open the -9 archive (korval l)', p.openArchive, timeKorval(['l', out]), null],
  ['test it (korval t)', p.test, timeKorval(['t', '-q', out]), null],
];
console.log('                               page       korval 1 thread  korval all threads');
for (const [what, page, one, all] of rows)
  console.log(`${what.padEnd(30)}${seconds(page)}  ${one === null ? ' '.repeat(15) : seconds(one).padStart(15)}  ${all === null ? '' : seconds(all).padStart(15)}`);
rmSync(work, { recursive: true, force: true });
