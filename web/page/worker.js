// The page's worker: the WebAssembly module and the files it works on. The
// chosen files are mounted below /in, the opened archive at /arc, without
// copying; an archive is made in /out and handed out as a Blob.
// Messages: {id, op, ...} in; {id, result} or {id, error} out, and before
// the answer any number of {id, event, ...} for progress. The page stops a
// request by ending the worker, except one that writes into a folder: that
// one {cancel: true} stops after the file under way, answering {id,
// cancelled}.

let korval = null;
let current = 0; // the id of the request being worked on

const ready = createKorval({ print: () => {}, printErr: (t) => console.warn(t) }).then((m) => {
  korval = m;
  m.FS.mkdir('/stubs');
  for (const [file, base64] of Object.entries(embeddedExtractors)) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    m.FS.writeFile('/stubs/' + file, bytes);
  }
  for (const dir of ['/in', '/big', '/arc', '/out']) m.FS.mkdir(dir);
  m.onProgress = (done) => progress.report(done);
  m.onFileDone = (json) => post('fileDone', { file: JSON.parse(json) });
  m.onPiece = () => {};
  self.postMessage({ ready: true });
});

function post(event, fields) {
  self.postMessage({ id: current, event, ...fields });
}

// Progress in bytes, with the results gathered since the last report, at
// most ten times a second: a message per file would cost more than the
// work on small files.
// `through` counts the files done, where that is of use.
const progress = {
  last: 0,
  results: [],
  through: 0,
  report(done, force = false) {
    const now = performance.now();
    if (!force && now - this.last < 100) return;
    this.last = now;
    post('progress', { done, results: this.results, through: this.through });
    this.results = [];
  },
};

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

// Decodes file `index`: a small file into bytes of its own, a larger one
// into a Blob. The pieces gather in one buffer, used again for every file,
// and go to the browser's blob storage each time it fills, so that this
// script makes no garbage of the file's bytes; a Blob for each small file
// would cost the browser far more than its bytes. `done` counts the bytes of
// the files before it.
const staging = new Uint8Array(8 << 20);
const smallFile = 1 << 20;
function extractOne(index, done) {
  const blobs = [];
  let filled = 0, crc = 0, size = 0;
  korval.onPiece = (view) => {
    crc = crc32(crc, view);
    size += view.length;
    for (let at = 0; at < view.length;) {
      const n = Math.min(view.length - at, staging.length - filled);
      staging.set(view.subarray(at, at + n), filled);
      filled += n;
      at += n;
      if (filled === staging.length) {
        blobs.push(new Blob([staging]));
        filled = 0;
      }
    }
    progress.report(done + size);
  };
  let r = call('korvalExtractStart', ['number'], [index]);
  if (!r.problem) r = call('korvalExtractStep', ['number'], [Infinity]);
  korval.onPiece = () => {};
  if (r.problem) return { problem: r.problem };
  if (size <= smallFile) return { data: staging.slice(0, filled), crc };
  if (filled) blobs.push(new Blob([staging.subarray(0, filled)]));
  return { data: new Blob(blobs), crc };
}

// The browser's deflater and its files take bytes in turns, so that a large
// file decoded whole before them would be held whole: such a file is
// decoded a step at a time instead, and `take(bytes)` awaited for each step
// before the next is decoded. A step ends at the first of the decoder's
// flushes past its mark, at most 64 KiB further. Answers the file's CRC and
// size, or its problem.
const step = 1 << 20;
const stepBytes = new Uint8Array(step + (64 << 10));
async function decodeInSteps(index, done, take) {
  let filled = 0, crc = 0, size = 0;
  let r = call('korvalExtractStart', ['number'], [index]);
  if (r.problem) return { problem: r.problem };
  korval.onPiece = (view) => {
    crc = crc32(crc, view);
    size += view.length;
    stepBytes.set(view, filled);
    filled += view.length;
    progress.report(done + size);
  };
  try {
    do {
      filled = 0;
      r = call('korvalExtractStep', ['number'], [step]);
      // Each taker is done with the bytes once its write has been taken.
      if (!r.problem && filled) await take(stepBytes.subarray(0, filled));
    } while (r.more && !r.problem);
  } finally {
    korval.onPiece = () => {};
  }
  return r.problem ? { problem: r.problem } : { crc, size };
}

// A large file for a ZIP file: its CRC and size, and the deflated bytes as a
// Blob, or null where deflating does not make the file smaller.
async function deflateOne(index, done) {
  const deflater = new CompressionStream('deflate-raw');
  const writer = deflater.writable.getWriter();
  const packed = collected(deflater.readable);
  const d = await decodeInSteps(index, done, (bytes) => writer.write(bytes));
  if (d.problem) {
    writer.abort().catch(() => {});
    await packed.catch(() => {});
    return d;
  }
  await writer.close();
  const blob = await packed;
  return { ...d, packed: blob.size < d.size ? blob : null };
}

// What comes out of `readable`, as a Blob: gathered a few MB at a time, so
// that this script holds no more than that and the browser few Blobs.
async function collected(readable) {
  const reader = readable.getReader();
  const blobs = [];
  let parts = [], held = 0;
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    parts.push(value);
    held += value.length;
    if (held >= 4 << 20) {
      blobs.push(new Blob(parts));
      parts = [];
      held = 0;
    }
  }
  blobs.push(new Blob(parts));
  return new Blob(blobs);
}

// The folder below `root` that holds `path`, or null when some part of the
// way is missing and `create` is not set.
async function folderOf(root, path, create) {
  let dir = root;
  for (const p of path.split('/').slice(0, -1)) {
    try {
      dir = await dir.getDirectoryHandle(p, { create });
    } catch (e) {
      if (!create && e.name === 'NotFoundError') return null;
      throw e;
    }
  }
  return dir;
}

const leafOf = (path) => path.slice(path.lastIndexOf('/') + 1);

let cancelAsked = false;
class Cancel extends Error {
  constructor(written = 0) {
    super('cancelled');
    this.written = written;
  }
}

// Removes the file `leaf` of `dir`. The browser may hold an aborted
// writer's lock on it a little after the abort has resolved (seen on a
// busy machine), so a refusal for that reason is tried again for a while.
async function removeFile(dir, leaf) {
  for (let wait = 10; ; wait *= 2) {
    try {
      return await dir.removeEntry(leaf);
    } catch (e) {
      if (e.name !== 'NoModificationAllowedError' || wait > 2560) throw e;
    }
    await new Promise((resolve) => setTimeout(resolve, wait));
  }
}

// The file is written whole or not at all: the browser keeps what is
// written aside until the close, and drops it when the writer is aborted;
// a file that was not there before goes again. `write(out)` writes it.
async function writeInto(root, path, write) {
  const dir = await folderOf(root, path, true);
  const leaf = leafOf(path);
  const existed = await dir.getFileHandle(leaf).then(() => true, () => false);
  const file = await dir.getFileHandle(leaf, { create: true });
  let out = null;
  try {
    out = await file.createWritable();
    await write(out);
    if (cancelAsked) throw new Cancel();
    await out.close();
  } catch (e) {
    if (out) await out.abort().catch(() => {});
    let failure = e;
    if (!existed) {
      await removeFile(dir, leaf).catch((why) => {
        if (!(e instanceof Cancel)) failure = new Error(`${e.message || e}; the part written stays, it could not be removed (${why.message})`);
      });
    }
    throw failure;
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

  // Every file, in archive order, some at a time so that progress is told.
  test({ count }) {
    let failed = 0, done = 0;
    for (let first = 0; first < count; first += 256) {
      const r = call('korvalTestRange', ['number', 'number'], [first, first + 256]);
      if (r.error) throw new Error(r.error);
      failed += r.failed.length;
      done += r.bytes;
      progress.results.push(...r.failed);
      progress.through = Math.min(first + 256, count);
      progress.report(done);
    }
    progress.report(done, true);
    return { failed };
  },

  // The outputs of `outputs` that exist in the folder already.
  async existing({ folder, outputs }) {
    const found = [];
    for (const path of outputs) {
      const dir = await folderOf(folder, path, false);
      if (!dir) continue;
      try {
        await dir.getFileHandle(leafOf(path));
        found.push(path);
      } catch (e) {
        // Missing, or no file: writing it will tell which.
      }
    }
    return { found };
  },

  // To a ZIP file, to one plain file, or into a folder the user picked,
  // leaving out the outputs in `skip`. `files`: {index, output, size} each.
  async extract({ files, mode, folder, skip = [] }) {
    const zip = mode === 'zip' ? new ZipWriter() : null;
    const passed = new Set(skip);
    const failures = [];
    let single = null, written = 0, skipped = 0, done = 0;
    for (const { index, output, size } of files) {
      if (cancelAsked) throw new Cancel(written);
      let problem = '';
      if (passed.has(output)) {
        skipped++;
      } else if (zip && size > smallFile) {
        try {
          const d = await deflateOne(index, done);
          problem = d.problem || '';
          // Stored: decoded once more, as it is.
          const r = problem || d.packed ? {} : extractOne(index, done);
          problem = problem || r.problem || '';
          if (!problem) {
            zip.addMade(bytesOf(output), d.size, d.crc, d.packed, r.data);
            written++;
          }
        } catch (e) {
          problem = e.message || String(e);
        }
      } else if (folder && size > smallFile) {
        try {
          await writeInto(folder, output, async (out) => {
            const d = await decodeInSteps(index, done, (bytes) => out.write(bytes));
            if (d.problem) throw new Error(d.problem);
          });
          written++;
        } catch (e) {
          if (e instanceof Cancel) throw new Cancel(written);
          problem = e.message || String(e);
        }
      } else {
        const r = extractOne(index, done);
        problem = r.problem || '';
        if (!problem) {
          try {
            if (zip) {
              await zip.add(bytesOf(output), r.data, r.crc);
            } else if (folder) {
              await writeInto(folder, output, (out) => out.write(r.data));
            } else {
              single = r.data instanceof Blob ? r.data : new Blob([r.data]);
            }
            written++;
          } catch (e) {
            if (e instanceof Cancel) throw new Cancel(written);
            problem = e.message || String(e);
          }
        }
      }
      done += size;
      progress.results.push([index, problem]);
      progress.report(done);
      if (problem) failures.push({ index, problem });
    }
    progress.report(done, true);
    return { failures, written, skipped, blob: zip ? await zip.finish() : single };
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
      // A folder with no files is still a folder.
      if (!item.file) makeParents(`/in/${k}/${item.name}/.`);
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

  scan({ dos, stub, level }) {
    const r = call('korvalScan', ['number', 'string', 'number'], [dos ? 1 : 0, '/stubs/' + stub, level]);
    r.problems = r.problems.map(textOf);
    r.refused = textOf(r.refused);
    r.refusedLeftOut = textOf(r.refusedLeftOut);
    return r;
  },

  dosName({ name }) {
    return call('korvalDosNameProblem', ['string'], [name]);
  },

  make({ name, dos, stub, level, leaveOut }) {
    const out = '/out/' + name;
    const r = call('korvalMake', ['string', 'string', 'number', 'number', 'number'],
      [out, '/stubs/' + stub, level, dos ? 1 : 0, leaveOut ? 1 : 0]);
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
  if (e.data.cancel) {
    cancelAsked = true;
    return;
  }
  const { id, op, ...args } = e.data;
  queue = queue.then(async () => {
    current = id;
    cancelAsked = false;
    progress.last = performance.now();
    progress.results = [];
    try {
      if (!korval) throw new WebAssembly.RuntimeError('the WebAssembly module did not start');
      self.postMessage({ id, result: await ops[op](args) });
    } catch (err) {
      if (err instanceof Cancel) {
        self.postMessage({ id, cancelled: true, written: err.written });
        return;
      }
      const fatal = err instanceof WebAssembly.RuntimeError;
      self.postMessage({ id, fatal, error: err && err.message ? err.message : String(err) });
    }
  });
};
