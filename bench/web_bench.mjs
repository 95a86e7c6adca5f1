// The web page in headless Chromium beside korval on the same files: how
// long the page takes to open (until its worker is ready), to make a Linux
// self-extracting file of the tree at -9 and -1, and to open, test and
// extract the -9 one; then the same on an archive of 5,000 small files, with
// the longest the page's thread was held while sorting, ticking and
// scrolling its list; then a ZIP file of an archive of one 200 MB file; and
// the browser's memory above the page's own while it worked, against the
// archive's size. korval runs with one thread, as the page does, and with
// all of them. Times of the page are taken in the page, from the action to
// its result on screen.
//   node bench/web_bench.mjs [BUILD_DIR] [TREE] [RUNS]
// BUILD_DIR is a native build that made the page (default build), TREE the
// files to pack (default ../shared/corpus). Needs `npm ci` in web/.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, existsSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { longestTask, timeInPage, timeOpen } from '../tests/web/page_timing.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const [build = join(root, 'build'), treeArg = join(root, '../shared/corpus'), runsText = '3'] =
  process.argv.slice(2);
const tree = resolve(treeArg);
const runs = Number(runsText);
const buildDir = resolve(build);
const page = join(buildDir, 'web-page/web/korval.html');
const korval = join(buildDir, 'korval');
const puppeteer = createRequire(join(root, 'web/package.json'))('puppeteer-core');
const work = mkdtempSync(join(tmpdir(), 'korval-web-bench-'));

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const seconds = (ms) => (ms / 1000).toFixed(3).padStart(8) + ' s';
const mb = (bytes) => (bytes / 1e6).toFixed(1) + ' MB';

function timeKorval(args, cwd = work) {
  const times = [];
  for (let i = 0; i < Math.max(runs, 5); i++) {
    const start = performance.now();
    const r = spawnSync(korval, args, { cwd });
    times.push(performance.now() - start);
    if (r.status !== 0) throw new Error(`korval ${args.join(' ')}: ${r.stderr}`);
  }
  return median(times);
}

// 5,000 small files of text in 50 folders.
function manyFiles() {
  const dir = join(work, 'many');
  const vocabulary = ['archive ', 'DOS ', 'the ', 'window\r\n', 'of ', 'KORVAL ', 'chunk ', 'a '];
  let x = 1;
  for (let d = 0; d < 50; d++) {
    mkdirSync(join(dir, `D${d}`), { recursive: true });
    for (let f = 0; f < 100; f++) {
      let s = '';
      while (s.length < 200 + 37 * f) {
        x = (x * 1103515245 + 12345) >>> 0;
        s += vocabulary[(x >>> 16) % vocabulary.length];
      }
      writeFileSync(join(dir, `D${d}`, `F${f}.TXT`), s);
    }
  }
  return dir;
}

// One file of 200 MB, the tree's files one after the other until it is that
// large: the page decodes it to its ZIP file a step at a time.
function largeFile() {
  const dir = join(work, 'large');
  mkdirSync(dir);
  const parts = [];
  const walk = (d) => {
    for (const e of readdirSync(d, { withFileTypes: true })) {
      if (e.isDirectory()) walk(join(d, e.name));
      else if (e.isFile()) parts.push(readFileSync(join(d, e.name)));
    }
  };
  walk(tree);
  const one = Buffer.concat(parts);
  const copies = [];
  for (let n = 0; n < 200e6; n += one.length) copies.push(one);
  writeFileSync(join(dir, 'LARGE.DAT'), Buffer.concat(copies).subarray(0, 200e6));
  return dir;
}

// The resident memory of the browser and every process below it.
function browserMemory(pid) {
  const children = new Map();
  for (const p of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const ppid = Number(readFileSync(`/proc/${p}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(p));
    } catch {
      // Gone meanwhile.
    }
  }
  let total = 0;
  const walk = (p) => {
    try {
      const rss = readFileSync(`/proc/${p}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/);
      if (rss) total += Number(rss[1]) * 1024;
    } catch {
      return;
    }
    for (const c of children.get(p) || []) walk(c);
  };
  walk(pid);
  return total;
}

// The most the browser took above what it held at the start, while `work`
// ran.
async function memoryDuring(browser, work) {
  const base = browserMemory(browser.process().pid);
  let peak = base;
  const sampler = setInterval(() => { peak = Math.max(peak, browserMemory(browser.process().pid)); }, 50);
  try {
    await work();
  } finally {
    clearInterval(sampler);
  }
  return Math.max(peak, browserMemory(browser.process().pid)) - base;
}

async function withBrowser(body) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${join(work, 'profile')}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
    defaultViewport: { width: 1000, height: 800 } });
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

async function newTab(browser) {
  const tab = await browser.newPage();
  const cdp = await tab.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: work });
  const start = performance.now();
  await tab.goto('file://' + page);
  await tab.waitForSelector('body[data-ready=true]', { timeout: 60000 });
  return { tab, ready: performance.now() - start };
}

const idle = (tab) => tab.waitForSelector('body[data-busy=false]', { timeout: 600000 });

// The file's choice in Open to its listing on screen.
async function timeOpening(tab, path) {
  const ms = await timeOpen(tab, path);
  await idle(tab);
  return ms;
}

const timeTest = (tab) => timeInPage(tab, () => document.querySelector('#test-button').click(),
  () => / OK\.$|failed\.$/.test(document.querySelector('#open-status').textContent));
const timeExtract = (tab) => timeInPage(tab, () => document.querySelector('#extract-all').click(),
  () => /saved in/.test(document.querySelector('#open-status').textContent));

async function upload(tab, selector, path) {
  const input = await tab.$(selector);
  await input.evaluate((e) => {
    e.dataset.changed = 'no';
    e.addEventListener('change', () => { e.dataset.changed = 'yes'; }, { once: true, capture: true });
  });
  await input.uploadFile(path);
  await tab.waitForSelector(`${selector}[data-changed=yes]`);
  await idle(tab);
}

const out = join(work, 'korval.sfx');
const bytes = spawnSync('du', ['-sb', tree], { encoding: 'utf8' }).stdout.split('\t')[0];
const many = join(work, 'many.sfx');
spawnSync(korval, ['a', '-q', many, manyFiles()]);
const large = join(work, 'large.sfx');
spawnSync(korval, ['a', '-q', large, largeFile()]);
rmSync(join(work, 'large'), { recursive: true, force: true });
console.log(`page ${page}: ${statSync(page).size.toLocaleString('en-US')} bytes`);
console.log(`tree ${tree}: ${Number(bytes).toLocaleString('en-US')} bytes; median of ${runs} runs\n`);

const p = { open: [], make9: [], make1: [], openArchive: [], test: [], extract: [], manyOpen: [], manyTest: [],
  held: [], memory: [], manyMemory: [], largeExtract: [], largeMemory: [] };
let archiveSize = 0;
await withBrowser(async (browser) => {
  for (let i = 0; i < runs; i++) {
    const { tab: maker, ready } = await newTab(browser);
    p.open.push(ready);
    await upload(maker, '#add-folder', tree);
    await maker.select('#extractor', 'linux-x86_64');
    await idle(maker);
    for (const level of ['9', '1']) {
      await maker.select('#level', level);
      await maker.$eval('#archive-name', (e, n) => { e.value = n; e.dispatchEvent(new Event('input')); }, `a${level}.sfx`);
      await idle(maker);
      p['make' + level].push(await timeInPage(maker, () => {
        document.querySelector('#make-status').textContent = '';
        document.querySelector('#make-button').click();
      }, () => /is made/.test(document.querySelector('#make-status').textContent)));
      await idle(maker);
    }
    const made = join(work, 'a9.sfx');
    for (let t = 0; t < 100 && !existsSync(made); t++) await new Promise((ok) => setTimeout(ok, 100));
    archiveSize = statSync(made).size;
    await maker.close();
    // Each archive in a page of its own, with the memory the browser takes
    // above that page's while it is opened, tested and extracted.
    const { tab } = await newTab(browser);
    p.memory.push(await memoryDuring(browser, async () => {
      p.openArchive.push(await timeOpening(tab, made));
      p.test.push(await timeTest(tab));
      await idle(tab);
      p.extract.push(await timeExtract(tab));
      await idle(tab);
    }));
    await tab.close();

    const { tab: list } = await newTab(browser);
    p.manyMemory.push(await memoryDuring(browser, async () => {
      p.manyOpen.push(await timeOpening(list, many));
      p.manyTest.push(await timeTest(list));
      await idle(list);
      p.held.push(await longestTask(list, async () => {
        for (const key of ['unpacked', 'path', 'ratio', 'packed']) {
          await list.click(`th[data-key=${key}] button`);
          await idle(list);
        }
        await list.click('#select-all');
        await list.click('#select-all');
        for (let y = 0; y < 200000; y += 10000) {
          await list.$eval('#table-wrap', (e, top) => { e.scrollTop = top; }, y);
          await list.evaluate(() => new Promise((ok) => requestAnimationFrame(ok)));
        }
      }));
      await timeExtract(list);
      await idle(list);
    }));
    await list.close();

    const { tab: big } = await newTab(browser);
    p.largeMemory.push(await memoryDuring(browser, async () => {
      await timeOpening(big, large);
      p.largeExtract.push(await timeExtract(big));
      await idle(big);
    }));
    await big.close();
    for (const f of ['a9.sfx', 'a1.sfx', 'a9.zip', 'many.zip', 'large.zip']) rmSync(join(work, f), { force: true });
  }
});
const m = Object.fromEntries(Object.entries(p).map(([k, v]) => [k, median(v)]));
const make1 = [timeKorval(['a', '-q', '-1', '--threads', '1', out, tree]), timeKorval(['a', '-q', '-1', out, tree])];
const make9 = [timeKorval(['a', '-q', '-9', '--threads', '1', out, tree]), timeKorval(['a', '-q', '-9', out, tree])];
// Into a short folder: the extractor's paths are at most 79 characters.
const extract = timeKorval(['x', '-q', out, 'X']);
rmSync(join(work, 'X'), { recursive: true, force: true });
const rows = [
  ['open the page (worker ready)', m.open, null, null],
  ['make -9', m.make9, ...make9],
  ['make -1', m.make1, ...make1],
  ['open the -9 archive (korval l)', m.openArchive, timeKorval(['l', out]), null],
  ['test it (korval t)', m.test, timeKorval(['t', '-q', out]), null],
  ['extract all, ZIP (korval x)', m.extract, extract, null],
  ['open 5,000 files (korval l)', m.manyOpen, timeKorval(['l', many]), null],
  ['test 5,000 files (korval t)', m.manyTest, timeKorval(['t', '-q', many]), null],
  ['a 200 MB file, ZIP (korval x)', m.largeExtract, timeKorval(['x', '-q', large, 'L']), null],
];
rmSync(join(work, 'L'), { recursive: true, force: true });
console.log('                                   page    korval 1 thread  korval all threads   ratio');
for (const [what, pageMs, one, all] of rows) {
  const ratio = one === null ? '' : (pageMs / one).toFixed(1).padStart(7) + 'x';
  console.log(`${what.padEnd(31)}${seconds(pageMs)}  ${one === null ? ' '.repeat(15) : seconds(one).padStart(15)}  ` +
    `${all === null ? ' '.repeat(18) : seconds(all).padStart(18)}${ratio}`);
}
console.log(`\nthe longest task on the page's thread while sorting, ticking and scrolling 5,000 rows: ${m.held.toFixed(0)} ms`);
console.log(`memory above the page's own while opening, testing and extracting the ${mb(archiveSize)} archive: ` +
  `${mb(m.memory)} (twice the archive: ${mb(2 * archiveSize)})`);
console.log(`the same for the ${mb(statSync(many).size)} archive of 5,000 files, sorted, ticked and scrolled as well: ` +
  `${mb(m.manyMemory)}`);
console.log(`the same while extracting the ${mb(statSync(large).size)} archive of one 200 MB file: ` +
  `${mb(m.largeMemory)} (twice the archive: ${mb(2 * statSync(large).size)})`);
rmSync(work, { recursive: true, force: true });
