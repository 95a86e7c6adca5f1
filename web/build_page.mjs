// Writes korval.html: the page's template with its style and script inlined,
// and the worker's whole source (the WebAssembly module, the ZIP writer, the
// worker's script and both extractors) as a string the page starts it from.
//   node build_page.mjs PAGE_DIR MODULE_JS MOLV MOLV_EXE OUT
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { join } from 'node:path';

const [pageDir, moduleJs, molv, molvExe, out] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

// Text that may stand inside a <script> element: no "</script" or "<!--".
const scriptSafe = (text) => text.replace(/<(?=\/script|!--)/gi, '\\x3C');

const stubs = {
  linux: readFileSync(molv).toString('base64'),
  dos: readFileSync(molvExe).toString('base64'),
};
const worker = [
  read(moduleJs),
  read(join(pageDir, 'zip.js')),
  `const embeddedStubs = ${JSON.stringify(stubs)};`,
  read(join(pageDir, 'worker.js')),
].join('\n');

const script = `const workerSource = ${JSON.stringify(worker).replace(/</g, '\\u003c')};\n` +
  read(join(pageDir, 'page.js'));

let html = read(join(pageDir, 'korval.html'));
html = html.replace('/* page.css */', () => read(join(pageDir, 'page.css')));
html = html.replace('/* page.js */', () => scriptSafe(script));
writeFileSync(out + '.tmp', html);
renameSync(out + '.tmp', out);
