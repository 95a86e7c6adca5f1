// Writes korval.html: the page's template with its style and script inlined,
// the table of targets, and the worker's whole source (the WebAssembly
// module, the ZIP writer, the worker's script and every extractor the native
// build made) as a string the page starts it from. The table comes from
// TARGETS_JS, which prints it with the extractor it finds for each target in
// NATIVE_DIR, as korval would beside itself; a target without one is listed
// but not offered.
//   node build_page.mjs PAGE_DIR MODULE_JS TARGETS_JS NATIVE_DIR OUT
// OUT is written only when it changes.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync, renameSync } from 'node:fs';
import { join } from 'node:path';

const [pageDir, moduleJs, targetsJs, nativeDir, out] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

// Text that may stand inside a <script> element: no "</script" or "<!--".
const scriptSafe = (text) => text.replace(/<(?=\/script|!--)/gi, '\\x3C');

const table = JSON.parse(execFileSync(process.execPath, [targetsJs, nativeDir], { encoding: 'utf8' }));
const extractors = {};
for (const t of table) {
  t.embedded = t.found !== '';
  if (t.embedded) extractors[t.file] = readFileSync(t.found).toString('base64');
  delete t.found;
}
const worker = [
  read(moduleJs),
  read(join(pageDir, 'zip.js')),
  `const embeddedExtractors = ${JSON.stringify(extractors)};`,
  read(join(pageDir, 'worker.js')),
].join('\n');

const script = `const workerSource = ${JSON.stringify(worker).replace(/</g, '\\u003c')};\n` +
  `const targets = ${JSON.stringify(table)};\n` + read(join(pageDir, 'page.js'));

let html = read(join(pageDir, 'korval.html'));
html = html.replace('/* page.css */', () => read(join(pageDir, 'page.css')));
html = html.replace('/* page.js */', () => scriptSafe(script));
if (!existsSync(out) || read(out) !== html) {
  writeFileSync(out + '.tmp', html);
  renameSync(out + '.tmp', out);
}
console.log(`korval.html: ${html.length.toLocaleString('en-US')} bytes, extractors for ` +
  table.filter((t) => t.embedded).map((t) => t.name).join(', '));
