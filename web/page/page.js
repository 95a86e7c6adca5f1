'use strict';
// The page: opening, testing and extracting an archive, and making one. The
// work runs in a worker started from `workerSource`, so the page stays
// responsive; this script holds only the files the user chose and what the
// worker answers.

const $ = (id) => document.getElementById(id);

// ---- The worker -----------------------------------------------------------

let worker = null;
let nextId = 1;
const pending = new Map();

function startWorker() {
  const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  worker = new Worker(url);
  URL.revokeObjectURL(url);
  worker.onmessage = (e) => {
    const m = e.data;
    if (m.ready) document.body.dataset.ready = 'true';
    const p = pending.get(m.id);
    if (!p) return;
    if (m.event) {
      if (p.onEvent) p.onEvent(m);
      return;
    }
    pending.delete(m.id);
    if ('error' in m) {
      p.reject(new Error(m.error));
      if (m.fatal) restartWorker();
    } else {
      p.resolve(m.result);
    }
  };
  worker.onerror = (e) => {
    e.preventDefault();
    restartWorker(e.message);
  };
}

// A worker whose module failed is replaced, and given again what it held.
function restartWorker(why) {
  worker.terminate();
  for (const p of pending.values()) p.reject(new Error(why || 'the worker stopped'));
  pending.clear();
  startWorker();
  if (state.archive) request('open', { file: state.archive.file }).catch(() => {});
  if (state.inputs.length) request('inputs', { items: state.inputs }).catch(() => {});
}

// The body's data-busy tells whether the worker has anything to answer.
function showBusy() {
  document.body.dataset.busy = String(state.busy || pending.size > 0);
}

function request(op, args = {}, onEvent = null) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    const settle = (f) => (v) => {
      f(v);
      queueMicrotask(showBusy);
    };
    pending.set(id, { resolve: settle(resolve), reject: settle(reject), onEvent });
    showBusy();
    worker.postMessage({ id, op, ...args });
  });
}

// ---- Shared helpers -------------------------------------------------------

const state = {
  archive: null, // {file, kind, files, ...} as the worker lists it
  marks: new Map(), // index -> {kind: 'ok' | 'failed', text}
  shown: null, // indices the filter lets through, or null for all
  sort: { key: null, descending: false },
  inputs: [], // {file} or {name, files: [{path, file}]}
  scan: null,
  busy: false,
};

function setStatus(id, text, isError = false) {
  const el = $(id);
  el.textContent = text;
  el.classList.toggle('error', isError);
}

const plural = (n, one, many) => `${n.toLocaleString('en-US')} ${n === 1 ? one : many}`;

function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

const actionButtons = ['test-button', 'extract-selected', 'extract-all', 'extract-folder'];

function setBusy(busy) {
  state.busy = busy;
  for (const id of actionButtons) $(id).disabled = busy;
  for (const b of document.querySelectorAll('button.save')) b.disabled = busy || b.classList.contains('refused');
  updateMakeButton();
  showBusy();
}

// Runs one piece of work at a time; an unexpected failure becomes a message.
async function exclusive(statusId, work) {
  if (state.busy) return;
  setBusy(true);
  try {
    await work();
  } catch (e) {
    setStatus(statusId, e.message || String(e), true);
  } finally {
    setBusy(false);
  }
}

function dropZone(el, onDrop) {
  el.addEventListener('dragover', (e) => {
    e.preventDefault();
    el.classList.add('over');
  });
  el.addEventListener('dragleave', () => el.classList.remove('over'));
  el.addEventListener('drop', (e) => {
    e.preventDefault();
    el.classList.remove('over');
    onDrop(e.dataTransfer);
  });
}

// ---- Opening an archive ---------------------------------------------------

async function stubKind(file) {
  const b = new Uint8Array(await file.slice(0, 4).arrayBuffer());
  if (b[0] === 0x4D && b[1] === 0x5A) return 'DOS';
  if (b[0] === 0x7F && b[1] === 0x45 && b[2] === 0x4C && b[3] === 0x46) return 'Linux';
  return 'unknown';
}

function openArchive(file) {
  // The file inputs stay enabled while the worker is busy.
  if (state.busy) {
    setStatus('open-status', `${file.name} is not opened: wait until the work under way ends.`, true);
    return;
  }
  return exclusive('open-status', async () => {
    state.archive = null;
    state.marks.clear();
    state.shown = null;
    $('filter').value = '';
    $('archive-view').hidden = true;
    setStatus('open-status', `Reading ${file.name}…`);
    const kind = await stubKind(file);
    const r = await request('open', { file });
    if (r.error) {
      const why = r.error.replace(/^\/arc\/archive: /, '');
      setStatus('open-status', `${file.name} cannot be opened: ${why}.`, true);
      return;
    }
    state.archive = { file, kind, ...r };
    const extractor = kind === 'unknown' ? 'an unknown program' : `the ${kind} extractor`;
    let text = `${file.name}: ${plural(r.files.length, 'file', 'files')} behind ${extractor}.`;
    if (!r.dirCrcRight) text += ' The directory’s CRC is wrong: the listing may not be trusted.';
    if (r.damaged) text += ` ${file.name} is damaged: ${r.damaged}.`;
    const refused = r.files.filter((f) => f.refused).length;
    if (refused) text += ` ${plural(refused, 'file is', 'files are')} refused: see the marks.`;
    setStatus('open-status', text, !r.dirCrcRight || r.damaged !== '' || refused > 0);
    $('archive-view').hidden = false;
    renderListing();
  });
}

function sortValue(f, key) {
  switch (key) {
    case 'path': return f.path;
    case 'method': return f.methodName;
    case 'ratio': return f.unpacked ? f.packed / f.unpacked : -1;
    default: return f[key];
  }
}

function visibleIndices() {
  const files = state.archive.files;
  let indices = files.map((_, i) => i);
  if (state.shown) indices = indices.filter((i) => state.shown.has(i));
  const { key, descending } = state.sort;
  if (key) {
    indices.sort((a, b) => {
      const x = sortValue(files[a], key), y = sortValue(files[b], key);
      const c = x < y ? -1 : x > y ? 1 : a - b;
      return descending ? -c : c;
    });
  }
  return indices;
}

function markOf(index) {
  const f = state.archive.files[index];
  if (f.refused) return { kind: 'refused', text: `refused: ${f.refused}` };
  return state.marks.get(index) || null;
}

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  row.append(td);
  return td;
}

function renderRow(index) {
  const f = state.archive.files[index];
  const tr = document.createElement('tr');
  tr.dataset.index = index;
  const name = cell(tr, '', 'name');
  const label = document.createElement('label');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.className = 'pick';
  box.disabled = !!f.refused;
  const path = document.createElement('span');
  path.className = 'path';
  path.textContent = f.path;
  label.append(box, path);
  const save = document.createElement('button');
  save.type = 'button';
  save.className = f.refused ? 'save refused' : 'save';
  save.textContent = 'Save';
  save.setAttribute('aria-label', `Save ${f.path}`);
  save.disabled = !!f.refused || state.busy;
  save.addEventListener('click', () => extract([index], 'one'));
  name.append(label, save);
  const mark = markOf(index);
  if (mark) {
    const m = document.createElement('span');
    m.className = `mark ${mark.kind}`;
    m.textContent = mark.text;
    name.append(m);
  }
  cell(tr, f.packedText, 'num');
  cell(tr, f.unpackedText, 'num');
  cell(tr, f.ratio, 'num');
  cell(tr, f.methodName);
  return tr;
}

function renderListing() {
  const a = state.archive;
  const checked = new Set(checkedIndices());
  const body = document.querySelector('#listing tbody');
  const rows = visibleIndices().map((i) => {
    const tr = renderRow(i);
    tr.querySelector('input.pick').checked = checked.has(i);
    return tr;
  });
  body.replaceChildren(...rows);
  const foot = document.createElement('tr');
  cell(foot, plural(a.files.length, 'file', 'files'));
  cell(foot, a.packedText, 'num');
  cell(foot, a.unpackedText, 'num');
  cell(foot, a.ratio, 'num');
  cell(foot, '');
  document.querySelector('#listing tfoot').replaceChildren(foot);
  $('listing-caption').textContent = state.shown
    ? `${plural(rows.length, 'file', 'files')} of ${a.files.length.toLocaleString('en-US')} match the filter`
    : `Files of ${a.file.name}`;
  for (const th of document.querySelectorAll('#listing th')) {
    const on = th.dataset.key === state.sort.key;
    th.setAttribute('aria-sort', on ? (state.sort.descending ? 'descending' : 'ascending') : 'none');
  }
  $('select-all').checked = false;
}

function checkedIndices() {
  return [...document.querySelectorAll('#listing tbody tr')]
    .filter((tr) => tr.querySelector('input.pick').checked)
    .map((tr) => Number(tr.dataset.index));
}

let filterTimer = 0;
function applyFilter() {
  clearTimeout(filterTimer);
  filterTimer = setTimeout(async () => {
    if (!state.archive) return;
    const specs = $('filter').value.trim().split(/\s+/).filter(Boolean);
    const r = await request('select', { specs, recurse: $('filter-recurse').checked });
    $('filter').setAttribute('aria-invalid', r.error ? 'true' : 'false');
    setStatus('filter-hint', r.error || $('filter-hint').dataset.text, !!r.error);
    if (r.error) return;
    state.shown = specs.length ? new Set(r.indices) : null;
    renderListing();
  }, 120);
}

function testArchive() {
  return exclusive('open-status', async () => {
    const a = state.archive;
    const indices = a.files.map((_, i) => i);
    setStatus('open-status', `Testing ${plural(indices.length, 'file', 'files')}…`);
    const r = await request('test', { indices }, (m) => {
      state.marks.set(m.index, m.problem ? { kind: 'failed', text: m.problem } : { kind: 'ok', text: 'OK' });
    });
    renderListing();
    const problems = r.failed + (a.dirCrcRight ? 0 : 1) + (a.damaged ? 1 : 0);
    let text = r.failed === 0
      ? `${a.file.name}: ${plural(indices.length, 'file', 'files')} OK.`
      : `${a.file.name}: ${plural(r.failed, 'file', 'files')} of ${indices.length.toLocaleString('en-US')} failed.`;
    if (!a.dirCrcRight) text += ' The directory’s CRC is wrong.';
    if (a.damaged) text += ` ${a.file.name} is damaged: ${a.damaged}.`;
    setStatus('open-status', text, problems !== 0);
  });
}

const baseName = (name) => name.replace(/\.[^.]*$/, '') || name;

// mode: 'zip', 'one' (a plain download) or 'folder'.
function extract(indices, mode) {
  return exclusive('open-status', async () => {
    const a = state.archive;
    // Records that share an entry each test good, and one entry would be
    // written as many files: as korval x does, nothing is extracted of an
    // archive whose entries are not as they were written.
    if (a.damaged) {
      setStatus('open-status', `${a.file.name} is damaged: ${a.damaged}; nothing is extracted.`, true);
      return;
    }
    let folder = null;
    if (mode === 'folder') {
      try {
        folder = await window.showDirectoryPicker({ mode: 'readwrite' });
      } catch (e) {
        if (e.name === 'AbortError') return;
        throw e;
      }
    }
    const refused = indices.filter((i) => a.files[i].refused);
    const files = indices.filter((i) => !a.files[i].refused)
      .map((i) => ({ index: i, output: a.files[i].output }));
    if (files.length === 0) {
      setStatus('open-status', indices.length ? 'The extractor refuses these files.' : 'No files are selected.', true);
      return;
    }
    setStatus('open-status', `Extracting ${plural(files.length, 'file', 'files')}…`);
    const r = await request('extract', { files, mode, folder }, (m) => {
      if (m.problem) state.marks.set(m.index, { kind: 'failed', text: m.problem });
    });
    renderListing();
    const left = r.failures.length + refused.length;
    let text;
    if (r.written && mode === 'zip') {
      const name = `${baseName(a.file.name)}.zip`;
      download(name, r.blob);
      text = `${plural(r.written, 'file', 'files')} saved in ${name}.`;
    } else if (r.written && mode === 'one') {
      const output = files[0].output;
      download(output.slice(output.lastIndexOf('/') + 1), r.blob);
      text = `${output} saved.`;
    } else if (r.written) {
      text = `${plural(r.written, 'file', 'files')} written into the folder ${folder.name}.`;
    } else {
      text = 'Nothing was saved.';
    }
    if (left) {
      const why = r.failures.map((f) => `${a.files[f.index].path}: ${f.problem}`);
      text += ` ${plural(left, 'file was', 'files were')} left out, as marked` +
        (why.length ? ` (${why.slice(0, 3).join('; ')}${why.length > 3 ? '; …' : ''}).` : '.');
    }
    setStatus('open-status', text, left > 0);
  });
}

function shownIndices() {
  return visibleIndices();
}

// ---- Making an archive ----------------------------------------------------

const dosDefault = 'ARCHIVE.EXE', linuxDefault = 'archive.sfx';
const isDos = () => $('extractor').value === 'dos';

function itemLabel(item) {
  return item.file ? item.file.name : `${item.name}/ (a folder of ${plural(item.files.length, 'file', 'files')})`;
}

function renderInputs() {
  const list = $('inputs');
  list.replaceChildren(...state.inputs.map((item) => {
    const li = document.createElement('li');
    li.textContent = itemLabel(item);
    return li;
  }));
  $('inputs-view').hidden = state.inputs.length === 0;
}

async function inputsChanged() {
  renderInputs();
  await request('inputs', { items: state.inputs });
  await rescan();
}

function addItems(items) {
  state.inputs.push(...items);
  return inputsChanged().catch((e) => setStatus('scan-status', e.message, true));
}

const cleanPath = (text) => text.replace(/\/in\/\d+\//g, '');

async function rescan() {
  state.scan = null;
  $('problems-view').hidden = true;
  if (state.inputs.length === 0) {
    setStatus('scan-status', '');
    updateMakeButton();
    return;
  }
  const dos = isDos();
  const r = await request('scan', { dos });
  if (dos !== isDos()) return; // changed meanwhile: a newer scan follows
  state.scan = r;
  const total = r.files.reduce((n, f) => n + f.size, 0);
  setStatus('scan-status', r.problems.length === 0
    ? `${plural(r.files.length, 'file', 'files')} to store, ${plural(total, 'byte', 'bytes')}.`
    : `${plural(r.files.length - r.leftOut.length, 'file', 'files')} can be stored; ` +
      `${plural(r.problems.length, 'path', 'paths')} cannot:`);
  $('problems').replaceChildren(...r.problems.map((p) => {
    const li = document.createElement('li');
    li.textContent = cleanPath(p);
    return li;
  }));
  $('problems-view').hidden = r.problems.length === 0;
  updateMakeButton();
}

async function checkName() {
  const name = $('archive-name').value.trim();
  let problem = '';
  if (!name) problem = 'Give the file a name.';
  else if (/[/\\]/.test(name)) problem = 'A file name holds no slash.';
  else if (isDos()) {
    const r = await request('dosName', { name });
    if (r.problem) problem = `${name} ${r.problem}.`;
  }
  $('name-problem').textContent = problem;
  $('archive-name').setAttribute('aria-invalid', problem ? 'true' : 'false');
  updateMakeButton();
  return problem === '';
}

function updateMakeButton() {
  const s = state.scan;
  const blocked = !s || state.busy || $('name-problem').textContent !== '' ||
    (s.problems.length > 0 && !$('leave-out').checked);
  $('make-button').disabled = blocked;
}

function makeArchive() {
  return exclusive('make-status', async () => {
    if (!(await checkName())) return;
    const dos = isDos();
    let name = $('archive-name').value.trim();
    if (dos) name = name.toUpperCase();
    const total = state.scan.files.reduce((n, f) => n + f.size, 0);
    const progress = $('make-progress');
    const log = [];
    progress.hidden = false;
    progress.value = 0;
    $('make-download').hidden = true;
    $('make-log').textContent = '';
    setStatus('make-status', `Making ${name}…`);
    const r = await request('make', {
      name, dos, level: Number($('level').value), leaveOut: $('leave-out').checked,
    }, (m) => {
      if (m.event === 'progress') progress.value = total ? m.done / total : 1;
      if (m.event === 'fileDone') {
        const f = m.file;
        log.push(`${f.path}  ${f.unpackedText} -> ${f.packedText}  ${f.methodName}`);
      }
    });
    progress.hidden = true;
    if (r.error) {
      setStatus('make-status', `${name} was not made: ${cleanPath(r.error)}.`, true);
      return;
    }
    $('make-log').textContent = log.join('\n');
    $('make-log-view').hidden = log.length === 0;
    const link = $('make-download');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(r.blob);
    link.download = name;
    link.textContent = `Download ${name} again`;
    link.hidden = false;
    link.click();
    setStatus('make-status', `${name}: ${plural(r.files, 'file', 'files')}, ` +
      `${r.unpackedText} bytes in ${r.archiveText} bytes.`);
  });
}

// Folders dropped on the page: their files, with paths below them.
async function entryFiles(dir) {
  const out = [];
  const walk = async (d, prefix) => {
    const reader = d.createReader();
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (batch.length === 0) break;
      for (const e of batch) {
        if (e.isDirectory) await walk(e, `${prefix}${e.name}/`);
        else out.push({ path: prefix + e.name, file: await new Promise((ok, fail) => e.file(ok, fail)) });
      }
    }
  };
  await walk(dir, '');
  return out;
}

async function droppedItems(transfer) {
  const entries = [...transfer.items].map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry());
  if (entries.some((e) => !e)) return [...transfer.files].map((file) => ({ file }));
  const items = [];
  for (const e of entries) {
    if (e.isDirectory) items.push({ name: e.name, files: await entryFiles(e) });
    else items.push({ file: await new Promise((ok, fail) => e.file(ok, fail)) });
  }
  return items;
}

// A folder chosen in the file dialog: its files carry paths from its name on.
// The path gives a backslash in the file's own name as a slash, so the last
// component is the file's name.
function folderItems(fileList) {
  const byTop = new Map();
  for (const file of fileList) {
    const rel = file.webkitRelativePath || file.name;
    const folder = rel.slice(0, rel.length - file.name.length);
    const cut = folder.indexOf('/');
    const top = cut < 0 ? '' : folder.slice(0, cut);
    if (!byTop.has(top)) byTop.set(top, []);
    byTop.get(top).push({ path: folder.slice(cut + 1) + file.name, file });
  }
  return [...byTop].map(([name, files]) => (name ? { name, files } : files.map((f) => ({ file: f.file })))).flat();
}

// ---- Wiring ---------------------------------------------------------------

function init() {
  startWorker();
  $('filter-hint').dataset.text = $('filter-hint').textContent;

  $('open-input').addEventListener('change', (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) openArchive(file);
  });
  dropZone($('open-drop'), (t) => { if (t.files[0]) openArchive(t.files[0]); });
  $('filter').addEventListener('input', applyFilter);
  $('filter-recurse').addEventListener('change', applyFilter);
  for (const th of document.querySelectorAll('#listing th')) {
    th.querySelector('button.sort').addEventListener('click', () => {
      const key = th.dataset.key;
      state.sort = { key, descending: state.sort.key === key && !state.sort.descending };
      renderListing();
    });
  }
  $('select-all').addEventListener('change', (e) => {
    for (const box of document.querySelectorAll('#listing tbody input.pick'))
      if (!box.disabled) box.checked = e.target.checked;
  });
  $('test-button').addEventListener('click', testArchive);
  $('extract-all').addEventListener('click', () => extract(shownIndices(), 'zip'));
  $('extract-selected').addEventListener('click', () => extract(checkedIndices(), 'zip'));
  if (typeof window.showDirectoryPicker === 'function') {
    $('extract-folder').hidden = false;
    $('extract-folder').addEventListener('click', () => {
      const picked = checkedIndices();
      extract(picked.length ? picked : shownIndices(), 'folder');
    });
  }

  $('add-files').addEventListener('change', (e) => {
    const items = [...e.target.files].map((file) => ({ file }));
    e.target.value = '';
    addItems(items);
  });
  if (!('webkitdirectory' in document.createElement('input'))) {
    $('add-folder').remove();
    $('add-folder-label').remove();
  } else {
    $('add-folder').addEventListener('change', (e) => {
      const items = folderItems(e.target.files);
      e.target.value = '';
      addItems(items);
    });
  }
  dropZone($('make-drop'), async (t) => addItems(await droppedItems(t)));
  $('clear-inputs').addEventListener('click', () => {
    state.inputs = [];
    inputsChanged();
  });
  $('extractor').addEventListener('change', () => {
    const name = $('archive-name');
    if (isDos() && name.value === linuxDefault) name.value = dosDefault;
    if (!isDos() && name.value === dosDefault) name.value = linuxDefault;
    checkName();
    rescan().catch((e) => setStatus('scan-status', e.message, true));
  });
  $('archive-name').addEventListener('input', checkName);
  $('leave-out').addEventListener('change', updateMakeButton);
  $('make-button').addEventListener('click', makeArchive);
  checkName();
}

init();
