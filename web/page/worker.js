// The page's worker: the WebAssembly module and the files it works on. The
// chosen files are mounted below /in, the opened archive at /arc, without
// copying; an archive is made in /out and handed out as a Blob.
// Messages: {id, op, ...} in; {id, result} or {id, error} out, and before
// the answer any number of {id, event, ...} for progress.

let korval = null;
let current = 0; // the id of the request being worked on

const ready = createKorval({ print: () => {}, printErr: (t) => console.warn(t) }).then((m) => {
  korval = m;
  m.FS.mkdir('/stubs');
  for (const [name, file] of [['linux', 'molv'], ['dos', 'MOLV.EXE']]) {
    const text = atob(embeddedStubs[name]);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    m.FS.writeFile('/stubs/' + file, bytes);
  }
  for (const dir of ['/in', '/big', '/arc', '/out']) m.FS.mkdir(dir);
  m.onProgress = (done) => post('progress', { done });
  m.onFileDone = (json) => post('fileDone', { file: JSON.parse(json) });
  m.onPiece = () => {};
  self.postMessage({ ready: true });
});

function post(event, fields) {
  self.postMessage({ id: current, event, ...fields });
}

function call(name, types, args) {
  return JSON.parse(korval.ccall(name, 'string', types, args));
}

function remount(dir, blobs) {
  const FS = korval.FS;
  if (FS.isMountpoint(FS.lookupPath(dir, { follow_mount: false }).node)) FS.unmount(dir);
  FS.mount(korval.WORKERFS || FS.filesystems.WORKERFS, { blobs }, dir);
}

const readAheadFile = 1 << 20, readAheadTotal = 64 << 20;

function makeParents(path) {
  const FS = korval.FS;
  const parts = path.split('/').slice(1, -1);
  for (let i = 1; i <= parts.length; i++) {
    const dir = '/' + parts.slice(0, i).join('/');
    if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
  }
}

function removeBelow(dir) {
  const FS = korval.FS;
  for (const name of FS.readdir(dir)) {
    if (name === '.' || name === '..') continue;
    const path = `${dir}/${name}`;
    if (FS.isDir(FS.lstat(path).mode)) {
      removeBelow(path);
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }
}

// Stored names are bytes; the JSON gives each as one code point.
const bytesOf = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));
// So are the chosen files' names, which are UTF-8.
const textOf = (s) => new TextDecoder().decode(bytesOf(s));

// Decodes file `index` into a Blob, gathering the pieces into Blobs as they
// come so that little of the file stays in this script's memory.
function extractOne(index) {
  const blobs = [];
  let pieces = [], pending = 0, crc = 0;
  korval.onPiece = (view) => {
    const copy = view.slice();
    crc = crc32(crc, copy);
    pieces.push(copy);
    pending += copy.length;
    if (pending >= 16 << 20) {
      blobs.push(new Blob(pieces));
      pieces = [];
      pending = 0;
    }
  };
  const r = call('korvalExtract', ['number'], [index]);
  korval.onPiece = () => {};
  if (r.problem) return { problem: r.problem };
  return { blob: new Blob([...blobs, ...pieces]), crc };
}

async function writeInto(root, path, blob) {
  const parts = path.split('/');
  let dir = root;
  for (const p of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(p, { create: true });
  const file = await dir.getFileHandle(parts[parts.length - 1], { create: true });
  const out = await file.createWritable();
  try {
    await out.write(blob);
    await out.close();
  } catch (e) {
    await out.abort();
    throw e;
  }
}

const ops = {
  open({ file }) {
    remount('/arc', [{ name: 'archive', data: file }]);
    return call('korvalOpen', ['string'], ['/arc/archive']);
  },

  select({ specs, recurse }) {
    const chosen = new Set();
    for (const spec of specs.length ? specs : ['']) {
      const r = call('korvalSelect', ['string', 'number'], [spec, recurse ? 1 : 0]);
      if (r.error) return r;
      for (const i of r) chosen.add(i);
    }
    return { indices: [...chosen] };
  },

  test({ indices }) {
    let failed = 0;
    for (const index of indices) {
      const r = call('korvalTest', ['number'], [index]);
      if (r.problem) failed++;
      post('tested', { index, problem: r.problem });
    }
    return { failed };
  },

  // To a ZIP file, to one plain file, or into a folder the user picked.
  async extract({ files, mode, folder }) {
    const zip = mode === 'zip' ? new ZipWriter() : null;
    const failures = [];
    let single = null, written = 0;
    for (const { index, output } of files) {
      const r = extractOne(index);
      if (!r.problem) {
        try {
          if (zip) zip.add(bytesOf(output), r.blob, r.crc);
          else if (folder) await writeInto(folder, output, r.blob);
          else single = r.blob;
          written++;
        } catch (e) {
          r.problem = e.message || String(e);
        }
      }
      post('extracted', { index, problem: r.problem || '' });
      if (r.problem) failures.push({ index, problem: r.problem });
    }
    return { failures, written, blob: zip ? zip.finish() : single };
  },

  // The paths korval a would be given: each a file, or a folder with files
  // at paths relative to it. They are laid out below /in. Each read of a
  // mounted file costs the browser a round trip, so small files are read
  // ahead, all at once, into memory, up to a bound; the others stay where
  // they are, mounted below /big and linked into place.
  async inputs({ items }) {
    const FS = korval.FS;
    korval.ccall('korvalClearInputs', null, [], []);
    removeBelow('/in');
    const small = [], big = [];
    let ahead = 0;
    items.forEach((item, k) => {
      const files = item.file ? [{ path: item.file.name, file: item.file }]
        : (item.files || []).map(({ path, file }) => ({ path: `${item.name}/${path}`, file }));
      for (const { path, file } of files) {
        const at = `/in/${k}/${path}`;
        makeParents(at);
        if (file.size <= readAheadFile && ahead + file.size <= readAheadTotal) {
          small.push({ at, file });
          ahead += file.size;
        } else {
          big.push({ at, file });
        }
      }
    });
    remount('/big', big.map(({ file }, i) => ({ name: String(i), data: file })));
    big.forEach(({ at }, i) => FS.symlink(`/big/${i}`, at));
    for (let i = 0; i < small.length; i += 64) {
      const batch = small.slice(i, i + 64);
      const bytes = await Promise.all(batch.map(({ file }) => file.arrayBuffer()));
      batch.forEach(({ at }, j) => FS.writeFile(at, new Uint8Array(bytes[j])));
    }
    items.forEach((item, k) => {
      const path = `/in/${k}/${item.file ? item.file.name : item.name}`;
      korval.ccall('korvalAddInput', null, ['string'], [path]);
    });
    return {};
  },

  scan({ dos }) {
    const r = call('korvalScan', ['number'], [dos ? 1 : 0]);
    r.problems = r.problems.map(textOf);
    return r;
  },

  dosName({ name }) {
    return call('korvalDosNameProblem', ['string'], [name]);
  },

  make({ name, dos, level, leaveOut }) {
    const out = '/out/' + name;
    const r = call('korvalMake', ['string', 'string', 'number', 'number', 'number'],
      [out, dos ? '/stubs/MOLV.EXE' : '/stubs/molv', level, dos ? 1 : 0, leaveOut ? 1 : 0]);
    if (r.error) return { error: textOf(r.error) };
    const node = korval.FS.lookupPath(out).node;
    r.blob = new Blob([node.contents.subarray(0, node.usedBytes)],
      { type: 'application/octet-stream' });
    korval.FS.unlink(out);
    return r;
  },
};

// One request at a time, in order: each may wait for the folder it writes.
// A module that aborted is of no further use: the page starts a new worker.
let queue = ready.catch(() => {});
self.onmessage = (e) => {
  const { id, op, ...args } = e.data;
  queue = queue.then(async () => {
    current = id;
    try {
      if (!korval) throw new WebAssembly.RuntimeError('the WebAssembly module did not start');
      self.postMessage({ id, result: await ops[op](args) });
    } catch (err) {
      const fatal = err instanceof WebAssembly.RuntimeError;
      self.postMessage({ id, fatal, error: err && err.message ? err.message : String(err) });
    }
  });
};
