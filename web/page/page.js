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

// What a request stopped by Cancel rejects with.
class Cancelled extends Error {}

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
    if (m.cancelled) {
      p.reject(Object.assign(new Cancelled(), { written: m.written }));
    } else if ('error' in m) {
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

// A worker that failed, or whose work was cancelled, is replaced, and given
// again what it held.
function restartWorker(why, cancelled = false) {
  worker.terminate();
  for (const p of pending.values()) p.reject(cancelled ? new Cancelled() : new Error(why || 'the worker stopped'));
  pending.clear();
  delete document.body.dataset.ready;
  startWorker();
  fillTargets();
  if (state.archive) request('open', { file: state.archive.file }).catch(() => {});
  if (state.inputs.length) request('inputs', { items: state.inputs }).catch(() => {});
}

// Cancel: the worker is ended, which stops its work at once, unless it
// writes into a folder, where it stops after the file under way.
function cancelWork() {
  if (!state.busy) return;
  if (state.stopGently) {
    worker.postMessage({ cancel: true });
    const text = state.bar && $(state.bar.textId);
    if (text) text.textContent = 'Stopping after the file under way…';
  } else {
    restartWorker('', true);
  }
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
  archive: null, // {file, files, summary, ...} as the worker lists it
  marks: new Map(), // index -> {kind: 'ok' | 'failed', text}
  ticked: new Set(), // indices
  shown: null, // indices the filter lets through, or null for all
  sort: { key: null, descending: false },
  inputs: [], // {file} or {name, files: [{path, file}]}
  scan: null,
  busy: false,
  bar: null, // the progress of the work under way
  stopGently: false, // whether Cancel lets the worker end the file under way
};

function setStatus(id, text, isError = false) {
  const el = $(id);
  el.textContent = text;
  el.classList.toggle('error', isError);
}

const grouped = (n) => n.toLocaleString('en-US');
const plural = (n, one, many) => `${grouped(n)} ${n === 1 ? one : many}`;

// Sizes as people read them, in powers of 1,000; exact bytes go in a title.
const units = ['KB', 'MB', 'GB', 'TB'];
function sizeText(n) {
  if (n < 1000) return plural(n, 'byte', 'bytes');
  let v = n / 1000, u = 0;
  while (u < units.length - 1 && v >= 999.5) {
    v /= 1000;
    u++;
  }
  return `${v < 9.95 ? v.toFixed(1) : Math.round(v)} ${units[u]}`;
}
const bytesText = (n) => plural(n, 'byte', 'bytes');

// Polite word to those who cannot see the page change.
function announce(text) {
  $('announce').textContent = text;
}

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

const actionButtons = ['test-button', 'extract-all', 'extract-shown', 'extract-ticked'];

function setBusy(busy) {
  state.busy = busy;
  for (const id of actionButtons) $(id).disabled = busy;
  if (!busy) updateTicked();
  // The rows' controls stay focusable: only their actions wait.
  for (const b of document.querySelectorAll('#rows button.save')) b.setAttribute('aria-disabled', String(busy || b.classList.contains('refused')));
  updateMakeButton();
  showBusy();
}

// The progress of one piece of work: a bar, its percentage and bytes, and
// Cancel, which stops the worker.
function progressOf(section, total, shown = () => {}) {
  const view = $(`${section}-work`), bar = $(`${section}-progress`), text = $(`${section}-work-text`);
  let step = -1;
  const show = (done) => {
    const part = total ? Math.min(done / total, 1) : 1;
    bar.value = part;
    text.textContent = `${Math.floor(part * 100)}% · ${sizeText(done)} of ${sizeText(total)}`;
    // A quarter at a time is enough to hear.
    if (Math.floor(part * 4) !== step) {
      step = Math.floor(part * 4);
      if (step > 0 && step < 4) announce(`${step * 25}% done`);
    }
  };
  show(0);
  // Work that ends at once shows no bar.
  const timer = setTimeout(() => {
    view.hidden = false;
    shown();
  }, 150);
  state.bar = { show, textId: text.id, end: () => { clearTimeout(timer); view.hidden = true; } };
  return state.bar;
}

// Runs one piece of work at a time; an unexpected failure becomes a message,
// a cancelled one says so. Focus moves to Cancel while the work runs, when
// the control that started it had it, and comes back to `back()` (by
// default that control) afterwards.
async function exclusive(section, statusId, work, back = null) {
  if (state.busy) return;
  const origin = document.activeElement;
  setBusy(true);
  const cancel = $(`${section}-cancel`);
  const moveFocus = origin && origin !== document.body && origin.tagName === 'BUTTON';
  let focusTo = null;
  try {
    focusTo = await work(() => { if (moveFocus) cancel.focus(); });
  } catch (e) {
    if (e instanceof Cancelled) setStatus(statusId, e.message || 'Cancelled: nothing was saved of the work under way.');
    else setStatus(statusId, e.message || String(e), true);
  } finally {
    state.bar?.end();
    state.bar = null;
    state.stopGently = false;
    setBusy(false);
    const lost = !document.activeElement || document.activeElement === document.body ||
      document.activeElement === cancel || !document.activeElement.isConnected;
    if (focusTo) focusTo.focus();
    else if (lost) (back ? back() : origin)?.focus?.();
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

// ---- Targets --------------------------------------------------------------

// `targets`, written into the page when it is built, lists every system
// korval makes files for, each with its extractor's file and whether this
// page holds it.
const offered = targets.filter((t) => t.embedded);
const targetNamed = (name) => targets.find((t) => t.name === name);
const chosenTarget = () => targetNamed($('extractor').value);

// What else a file that is no archive may be: a ZIP file, from its first
// bytes or its end record.
async function otherKind(file) {
  const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
  const pk = (b, i, c, d) => b[i] === 0x50 && b[i + 1] === 0x4B && b[i + 2] === c && b[i + 3] === d;
  if (pk(head, 0, 3, 4) || pk(head, 0, 5, 6)) return 'a ZIP file';
  const tail = new Uint8Array(await file.slice(Math.max(0, file.size - 65557)).arrayBuffer());
  for (let i = tail.length - 22; i >= 0; i--) if (pk(tail, i, 5, 6)) return 'a ZIP file';
  return null;
}

// ---- Opening an archive ---------------------------------------------------

function resetView() {
  state.marks.clear();
  state.ticked.clear();
  state.shown = null;
  state.sort = { key: null, descending: false };
  $('filter').value = '';
  $('filter-recurse').checked = false;
  $('filter-count').textContent = '';
  $('filter').setAttribute('aria-invalid', 'false');
  setStatus('filter-hint', $('filter-hint').dataset.text);
  table.focus = { pos: 0, col: 0 };
  $('table-wrap').scrollTop = 0;
}

function openArchive(file) {
  // The file inputs stay enabled while the worker is busy.
  if (state.busy) {
    setStatus('open-status', `${file.name} is not opened: wait until the work under way ends.`, true);
    return;
  }
  return exclusive('open', 'open-status', async () => {
    state.archive = null;
    resetView();
    $('archive-view').hidden = true;
    setStatus('open-status', `Reading ${file.name}…`);
    const r = await request('open', { file });
    if (r.error) {
      const other = await otherKind(file);
      const why = r.error.replace(/^\/arc\/archive: /, '');
      setStatus('open-status', other
        ? `${file.name} is ${other}, not a self-extracting file: open it with your system's own archive tool.`
        : `${file.name} cannot be opened: ${why}.`, true);
      return;
    }
    const target = targetNamed(r.target);
    state.archive = { file, ...r };
    const runs = target ? `and runs on ${target.label}` : 'behind a program that is not one of korval’s extractors';
    let text = `${file.name} holds ${plural(r.files.length, 'file', 'files')} ` +
      `(${sizeText(r.unpacked)}) ${runs}.`;
    if (!r.dirCrcRight) text += ' Its directory’s CRC is wrong: the listing may not be trusted.';
    if (r.damaged) text += ` ${file.name} is damaged: ${r.damaged}.`;
    const refused = r.files.filter((f) => f.refused).length;
    if (refused) text += ` ${plural(refused, 'file is', 'files are')} refused: see the marks.`;
    state.archive.summary = text;
    setStatus('open-status', text, !r.dirCrcRight || r.damaged !== '' || refused > 0);
    $('archive-view').hidden = false;
    refreshListing();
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

// The indices of the rows shown, in their order.
function visibleIndices() {
  const files = state.archive.files;
  let indices = files.map((_, i) => i);
  if (state.shown) indices = indices.filter((i) => state.shown.has(i));
  const { key, descending } = state.sort;
  if (key) {
    const values = files.map((f) => sortValue(f, key));
    indices.sort((a, b) => {
      const x = values[a], y = values[b];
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

function cell(row, text, className, title) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  if (title) td.title = title;
  row.append(td);
  return td;
}

// ---- The table: only the rows on screen are drawn -------------------------

const table = {
  order: [], // the indices shown, in order
  rowHeight: 0,
  focus: { pos: 0, col: 0 }, // the one control of the rows that Tab reaches
  frame: 0,
};
const overscan = 8;

function renderRow(index, pos) {
  const f = state.archive.files[index];
  const tr = document.createElement('tr');
  tr.dataset.index = index;
  tr.dataset.pos = pos;
  tr.setAttribute('aria-rowindex', String(pos + 2));
  const name = cell(tr, '', 'name');
  const line = document.createElement('div');
  line.className = 'line';
  const label = document.createElement('label');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.className = 'pick';
  box.tabIndex = -1;
  box.checked = state.ticked.has(index);
  box.setAttribute('aria-label', `Tick ${f.path}`);
  if (f.refused) box.setAttribute('aria-disabled', 'true');
  const path = document.createElement('span');
  path.className = 'path';
  path.textContent = f.path;
  path.title = f.path;
  label.append(box, path);
  line.append(label);
  const mark = markOf(index);
  if (mark) {
    const m = document.createElement('span');
    m.className = `mark ${mark.kind}`;
    m.textContent = mark.text;
    m.title = mark.text;
    line.append(m);
  }
  const save = document.createElement('button');
  save.type = 'button';
  save.className = f.refused ? 'save refused' : 'save';
  save.textContent = 'Save';
  save.tabIndex = -1;
  save.setAttribute('aria-label', `Save ${f.path}`);
  save.setAttribute('aria-disabled', String(!!f.refused || state.busy));
  line.append(save);
  name.append(line);
  cell(tr, sizeText(f.unpacked), 'num', bytesText(f.unpacked));
  cell(tr, sizeText(f.packed), 'num', bytesText(f.packed));
  cell(tr, f.ratio, 'num');
  cell(tr, f.methodName);
  return tr;
}

function spacer(height) {
  const tr = document.createElement('tr');
  tr.className = 'spacer';
  tr.setAttribute('aria-hidden', 'true');
  const td = document.createElement('td');
  td.colSpan = 5;
  td.style.height = `${height}px`;
  tr.append(td);
  return tr;
}

function controlOf(tr, col) {
  return tr && tr.querySelector(col === 0 ? 'input.pick' : 'button.save');
}

// Draws the rows in view, and a few beyond, between two spacers that keep
// the table's height. The focused row is kept while it has the focus.
function drawRows() {
  table.frame = 0;
  if (!state.archive) return;
  const wrap = $('table-wrap'), body = $('rows');
  const n = table.order.length;
  const h = table.rowHeight || 36;
  const top = Math.max(0, wrap.scrollTop - body.offsetTop);
  let first = Math.max(0, Math.floor(top / h) - overscan);
  let last = Math.min(n, Math.ceil((top + wrap.clientHeight) / h) + overscan);
  const focused = body.contains(document.activeElement);
  if (table.focus.pos >= n) table.focus.pos = Math.max(0, n - 1);
  // Scrolled far from the focused row, the focus follows the view.
  const far = table.focus.pos < first - 100 || table.focus.pos >= last + 100;
  if ((!focused || far) && (table.focus.pos < first || table.focus.pos >= last))
    table.focus.pos = Math.min(first + overscan, n - 1);
  if (focused) {
    first = Math.min(first, table.focus.pos);
    last = Math.max(last, table.focus.pos + 1);
  }
  const rows = [];
  for (let pos = first; pos < last; pos++) rows.push(renderRow(table.order[pos], pos));
  body.replaceChildren(spacer(first * h), ...rows, spacer((n - last) * h));
  if (!table.rowHeight && rows.length) table.rowHeight = rows[0].getBoundingClientRect().height || 36;
  const tabStop = controlOf(rows[table.focus.pos - first], table.focus.col);
  if (tabStop) tabStop.tabIndex = 0;
  if (focused && tabStop) tabStop.focus({ preventScroll: true });
}

function scheduleDraw() {
  if (!table.frame) table.frame = requestAnimationFrame(drawRows);
}

// Moves the focus to the row at `pos`, scrolling it into view.
function focusRow(pos, col = table.focus.col) {
  const n = table.order.length;
  if (n === 0) return;
  pos = Math.max(0, Math.min(n - 1, pos));
  table.focus = { pos, col };
  const wrap = $('table-wrap'), body = $('rows');
  const h = table.rowHeight || 36;
  const head = wrap.querySelector('thead').offsetHeight;
  const y = body.offsetTop + pos * h;
  if (y - head < wrap.scrollTop) wrap.scrollTop = y - head;
  else if (y + h > wrap.scrollTop + wrap.clientHeight) wrap.scrollTop = y + h - wrap.clientHeight;
  drawRows();
  const tr = $('rows').querySelector(`tr[data-pos="${pos}"]`);
  controlOf(tr, col)?.focus({ preventScroll: true });
}

function onRowKey(e) {
  const page = Math.max(1, Math.floor($('table-wrap').clientHeight / (table.rowHeight || 36)) - 1);
  const { pos, col } = table.focus;
  const moves = {
    ArrowDown: [pos + 1, col], ArrowUp: [pos - 1, col], PageDown: [pos + page, col],
    PageUp: [pos - page, col], Home: [0, col], End: [table.order.length - 1, col],
    ArrowRight: [pos, 1], ArrowLeft: [pos, 0],
  };
  if (!(e.key in moves) || e.altKey || e.ctrlKey || e.metaKey) return;
  e.preventDefault();
  focusRow(...moves[e.key]);
}

function onRowFocus(e) {
  const tr = e.target.closest('tr[data-pos]');
  if (!tr) return;
  const col = e.target.classList.contains('save') ? 1 : 0;
  table.focus = { pos: Number(tr.dataset.pos), col };
  for (const el of $('rows').querySelectorAll('[tabindex="0"]')) if (el !== e.target) el.tabIndex = -1;
  e.target.tabIndex = 0;
}

// The listing after a change of filter, sort or marks.
function refreshListing() {
  const a = state.archive;
  table.order = visibleIndices();
  const n = table.order.length;
  $('listing').setAttribute('aria-rowcount', String(n + 2));
  const foot = document.createElement('tr');
  cell(foot, plural(a.files.length, 'file', 'files'));
  cell(foot, sizeText(a.unpacked), 'num', bytesText(a.unpacked));
  cell(foot, sizeText(a.packed), 'num', bytesText(a.packed));
  cell(foot, a.ratio, 'num');
  cell(foot, '');
  document.querySelector('#listing tfoot').replaceChildren(foot);
  $('listing-caption').textContent = state.shown
    ? `${plural(n, 'file', 'files')} of ${grouped(a.files.length)} match the filter`
    : `Files in ${a.file.name}`;
  for (const th of document.querySelectorAll('#listing th')) {
    const on = th.dataset.key === state.sort.key;
    th.setAttribute('aria-sort', on ? (state.sort.descending ? 'descending' : 'ascending') : 'none');
  }
  $('extract-shown').hidden = !state.shown;
  $('extract-shown').textContent = `Extract shown (${grouped(n)})`;
  drawRows();
  updateTicked();
}

// The select-all box tells of the rows shown: all ticked, some, or none.
function updateTicked() {
  if (!state.archive) return;
  const tickable = table.order.filter((i) => !state.archive.files[i].refused);
  const ticked = tickable.filter((i) => state.ticked.has(i)).length;
  const all = $('select-all');
  all.checked = tickable.length > 0 && ticked === tickable.length;
  all.indeterminate = ticked > 0 && ticked < tickable.length;
  const button = $('extract-ticked');
  button.textContent = `Extract ticked (${grouped(state.ticked.size)})`;
  button.disabled = state.busy || state.ticked.size === 0;
}

function onTick(e) {
  const box = e.target;
  if (!box.classList.contains('pick')) return;
  const index = Number(box.closest('tr').dataset.index);
  if (state.archive.files[index].refused) {
    box.checked = false;
    return;
  }
  if (box.checked) state.ticked.add(index);
  else state.ticked.delete(index);
  updateTicked();
}

function tickAllShown(on) {
  for (const i of table.order) {
    if (state.archive.files[i].refused) continue;
    if (on) state.ticked.add(i);
    else state.ticked.delete(i);
  }
  drawRows();
  updateTicked();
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
    refreshListing();
    $('filter-count').textContent = state.shown
      ? `${plural(table.order.length, 'file matches', 'files match')}` : '';
  }, 120);
}

function testArchive() {
  return exclusive('open', 'open-status', async (started) => {
    const a = state.archive;
    const count = a.files.length;
    setStatus('open-status', `Testing ${plural(count, 'file', 'files')}…`);
    const bar = progressOf('open', a.unpacked, started);
    // Only the files that fail are told of; the others passed once the test
    // is past them.
    let marked = 0;
    const take = (m) => {
      for (const [i, problem] of m.results) state.marks.set(i, { kind: 'failed', text: problem });
      for (; marked < m.through; marked++)
        if (!state.marks.has(marked)) state.marks.set(marked, { kind: 'ok', text: 'OK' });
      bar.show(m.done);
      scheduleDraw();
    };
    state.marks.clear();
    const r = await request('test', { count }, take);
    bar.end();
    drawRows();
    const problems = r.failed + (a.dirCrcRight ? 0 : 1) + (a.damaged ? 1 : 0);
    let text = r.failed === 0
      ? `${a.file.name}: ${plural(count, 'file', 'files')} OK.`
      : `${a.file.name}: ${plural(r.failed, 'file', 'files')} of ${grouped(count)} failed.`;
    if (!a.dirCrcRight) text += ' The directory’s CRC is wrong.';
    if (a.damaged) text += ` ${a.file.name} is damaged: ${a.damaged}.`;
    setStatus('open-status', text, problems !== 0);
  });
}

const baseName = (name) => name.replace(/\.[^.]*$/, '') || name;

// Asks once what to do with files of the folder that would be replaced:
// 'replace', 'skip' or 'cancel'.
function askOverwrite(count, folder) {
  const dialog = $('overwrite');
  $('overwrite-text').textContent = `${plural(count, 'file', 'files')} to extract ` +
    `${count === 1 ? 'is' : 'are'} already in the folder ${folder}.`;
  return new Promise((resolve) => {
    dialog.returnValue = '';
    dialog.addEventListener('close', () => resolve(dialog.returnValue || 'cancel'), { once: true });
    dialog.showModal();
  });
}

// Extracts the files at `indices`: mode 'zip', 'one' (a plain download) or
// 'folder'.
function extract(indices, mode, back = null) {
  return exclusive('open', 'open-status', async (started) => {
    const a = state.archive;
    // Records that share an entry each test good, and one entry would be
    // written as many files: as korval x does, nothing is extracted of an
    // archive whose entries are not as they were written.
    if (a.damaged) {
      setStatus('open-status', `${a.file.name} is damaged: ${a.damaged}; nothing is extracted.`, true);
      return;
    }
    const refused = indices.filter((i) => a.files[i].refused);
    const files = indices.filter((i) => !a.files[i].refused)
      .map((i) => ({ index: i, output: a.files[i].output, size: a.files[i].unpacked }));
    if (files.length === 0) {
      setStatus('open-status', indices.length ? 'The extractor refuses these files.' : 'No files are ticked.', true);
      return;
    }
    let folder = null, skip = [];
    if (mode === 'folder') {
      try {
        folder = await window.showDirectoryPicker({ mode: 'readwrite' });
      } catch (e) {
        // Cancelled: as if nothing had been asked.
        if (e.name === 'AbortError') {
          setStatus('open-status', a.summary);
          return;
        }
        throw e;
      }
      const { found } = await request('existing', { folder, outputs: files.map((f) => f.output) });
      if (found.length) {
        const answer = await askOverwrite(found.length, folder.name);
        if (answer === 'cancel') {
          setStatus('open-status', `Nothing was written into the folder ${folder.name}.`);
          return;
        }
        if (answer === 'skip') skip = found;
      }
    }
    setStatus('open-status', `Extracting ${plural(files.length, 'file', 'files')}…`);
    const bar = progressOf('open', files.reduce((n, f) => n + f.size, 0), started);
    // Into a folder, Cancel asks the worker to stop after the file under
    // way, so that no file is left half written.
    state.stopGently = mode === 'folder';
    const r = await request('extract', { files, mode, folder, skip }, (m) => {
      for (const [i, problem] of m.results) if (problem) state.marks.set(i, { kind: 'failed', text: problem });
      bar.show(m.done);
      if (m.results.some(([, p]) => p)) scheduleDraw();
    }).catch((e) => {
      if (e instanceof Cancelled && folder)
        e.message = `Cancelled: ${plural(e.written, 'file was', 'files were')} written into the folder ` +
          `${folder.name} before it, none half way.`;
      throw e;
    });
    bar.end();
    drawRows();
    const left = r.failures.length + refused.length;
    let text;
    if (r.written && mode === 'zip') {
      const name = `${baseName(a.file.name)}.zip`;
      download(name, r.blob);
      text = `${plural(r.written, 'file', 'files')} saved in ${name} (${sizeText(r.blob.size)}).`;
    } else if (r.written && mode === 'one') {
      const output = files[0].output;
      download(output.slice(output.lastIndexOf('/') + 1), r.blob);
      text = `${output} saved.`;
    } else if (r.written) {
      text = `${plural(r.written, 'file', 'files')} written into the folder ${folder.name}.`;
    } else {
      text = 'Nothing was saved.';
    }
    if (r.skipped) text += ` ${plural(r.skipped, 'file was', 'files were')} already there and kept.`;
    if (left) {
      const why = r.failures.map((f) => `${a.files[f.index].path}: ${f.problem}`);
      text += ` ${plural(left, 'file was', 'files were')} left out, as marked` +
        (why.length ? ` (${why.slice(0, 3).join('; ')}${why.length > 3 ? '; …' : ''}).` : '.');
    }
    setStatus('open-status', text, left > 0);
  }, back);
}

const saveMode = () => ($('save-to-view').hidden ? 'zip' : $('save-to').value);

// ---- Making an archive ----------------------------------------------------

const exeDefault = 'ARCHIVE.EXE', plainDefault = 'archive.sfx';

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
  if (items.length === 0) return Promise.resolve();
  state.inputs.push(...items);
  return inputsChanged().catch((e) => setStatus('scan-status', e.message, true));
}

const cleanPath = (text) => text.replace(/\/in\/\d+\//g, '');

// Why no archive can be made of the files as they stand, or ''.
function refusalOf(scan) {
  return cleanPath($('leave-out').checked ? scan.refusedLeftOut : scan.refused);
}

let scanCount = 0;
async function rescan() {
  const mine = ++scanCount;
  state.scan = null;
  updateMakeButton();
  if (state.inputs.length === 0) {
    $('problems-view').hidden = true;
    setStatus('scan-status', '');
    return;
  }
  const t = chosenTarget();
  const r = await request('scan', { dos: t.dosNames, stub: t.file, level: Number($('level').value) });
  if (mine !== scanCount) return; // a newer scan follows
  state.scan = r;
  showScan();
}

function showScan() {
  const r = state.scan;
  const kept = r.files.length - ($('leave-out').checked ? r.leftOut.length : 0);
  let text = r.problems.length === 0
    ? `${plural(r.files.length, 'file', 'files')} to store, ${sizeText(r.total)}.`
    : `${plural(r.files.length - r.leftOut.length, 'file', 'files')} can be stored; ` +
      `${plural(r.problems.length, 'path', 'paths')} cannot:`;
  const refusal = refusalOf(r);
  if (refusal) text += ` No archive can be made of ${kept === 1 ? 'it' : 'them'}: ${refusal}.`;
  setStatus('scan-status', text, refusal !== '');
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
  else if (chosenTarget().exeName) {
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
    (s.problems.length > 0 && !$('leave-out').checked) || refusalOf(s) !== '';
  $('make-button').disabled = blocked;
}

// How to run the file just made, on the system it is made for.
function runHelp(target, name) {
  const code = (text) => {
    const c = document.createElement('code');
    c.textContent = text;
    return c;
  };
  const p = document.createElement('p');
  const family = target.name.split('-')[0];
  if (family === 'linux') {
    p.append(`To run it on ${target.label}: a downloaded file may not run until it is allowed to, with `,
      code(`chmod +x ${name}`), '; then ', code(`./${name} FOLDER`),
      ' writes its files below FOLDER (without FOLDER, below the current one).');
  } else if (family === 'windows') {
    p.append('To run it on Windows, type ', code(`${name} FOLDER`),
      ' in a Command Prompt in the folder it was saved to: it writes its files below FOLDER. ' +
      'The same file runs on MS-DOS.');
  } else {
    p.append('To run it on MS-DOS (or in DOSBox), type ', code(`${name} FOLDER`),
      ' at the prompt: it writes its files below FOLDER.');
  }
  return p;
}

function makeArchive() {
  return exclusive('make', 'make-status', async (started) => {
    if (!(await checkName())) return;
    const target = chosenTarget();
    let name = $('archive-name').value.trim();
    if (target.exeName) name = name.toUpperCase();
    const total = state.scan.files.reduce((n, f) => n + f.size, 0);
    const log = [];
    $('made-view').hidden = true;
    $('make-log').textContent = '';
    setStatus('make-status', `Making ${name}…`);
    const bar = progressOf('make', total, started);
    const r = await request('make', {
      name, dos: target.dosNames, stub: target.file, level: Number($('level').value),
      leaveOut: $('leave-out').checked,
    }, (m) => {
      if (m.event === 'progress') bar.show(m.done);
      if (m.event === 'fileDone') {
        const f = m.file;
        log.push(`${f.path}: ${sizeText(f.unpacked)}, ${f.methodName} in ${sizeText(f.packed)}`);
      }
    });
    bar.end();
    if (r.error) {
      setStatus('make-status', `${name} was not made: ${cleanPath(r.error)}.`, true);
      return;
    }
    $('make-log').textContent = log.join('\n');
    $('make-log-view').hidden = log.length === 0;
    const link = $('make-download');
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(r.blob);
    link.download = name;
    link.textContent = `Download ${name} again`;
    $('run-help').replaceChildren(runHelp(target, name));
    $('made-view').hidden = false;
    link.click();
    setStatus('make-status', `${name} is made: ${plural(r.files, 'file', 'files')} ` +
      `of ${sizeText(r.unpacked)} in ${sizeText(r.size)}, for ${target.label}.`);
    return link;
  });
}

// ---- Dropped files and folders -------------------------------------------

// A folder's files, with paths below it, through the File System Access
// API.
async function handleFiles(dir) {
  const out = [];
  const walk = async (d, prefix) => {
    for await (const [name, h] of d.entries()) {
      if (h.kind === 'directory') await walk(h, `${prefix}${name}/`);
      else out.push({ path: prefix + name, file: await h.getFile() });
    }
  };
  await walk(dir, '');
  return out;
}

// The same through the older entries API.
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

// What was dropped, read by the first of three ways that works: the File
// System Access API (which also works in a page opened from disk), the
// entries API (which there fails), and, for a file, the File the drop
// carries. Everything must be asked for before the drop event returns.
// Answers {items, failed: [names the browser would not read]}.
async function droppedItems(transfer) {
  const asked = [...transfer.items].filter((i) => i.kind === 'file').map((item) => ({
    handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null,
    entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
    file: item.getAsFile(),
  }));
  const items = [], failed = [];
  for (const { handle, entry, file } of asked) {
    const h = await handle;
    try {
      if (h && h.kind === 'file') {
        items.push({ file: await h.getFile() });
        continue;
      }
      if (h && h.kind === 'directory') {
        items.push({ name: h.name, files: await handleFiles(h) });
        continue;
      }
    } catch (e) {
      // Read it another way.
    }
    try {
      if (entry && entry.isDirectory) {
        items.push({ name: entry.name, files: await entryFiles(entry) });
        continue;
      }
      if (entry && entry.isFile) {
        items.push({ file: await new Promise((ok, fail) => entry.file(ok, fail)) });
        continue;
      }
    } catch (e) {
      if (entry.isDirectory) {
        failed.push(entry.name);
        continue;
      }
    }
    // A folder's File reads as nothing: without an entry, it cannot be told
    // from a file but by reading it.
    if (file && !(entry && entry.isDirectory) && await readable(file)) items.push({ file });
    else failed.push(entry ? entry.name : file ? file.name : 'an item');
  }
  return { items, failed };
}

async function readable(file) {
  try {
    await file.slice(0, 1).arrayBuffer();
    return true;
  } catch (e) {
    return false;
  }
}

function dropFailed(failed) {
  return failed.length === 0 ? '' :
    `This browser did not let the page read ${failed.join(', ')}: add ${failed.length === 1 ? 'it' : 'them'} ` +
    'with Add files or Add folder instead.';
}

async function onMakeDrop(transfer) {
  const { items, failed } = await droppedItems(transfer);
  setStatus('drop-status', dropFailed(failed), failed.length > 0);
  await addItems(items);
}

async function onOpenDrop(transfer) {
  const item = [...transfer.items].find((i) => i.kind === 'file');
  const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
  const file = transfer.files[0];
  if (entry && entry.isDirectory) {
    setStatus('open-status', `${entry.name} is a folder: drop one self-extracting file here.`, true);
    return;
  }
  if (!file) return;
  if (!(await readable(file))) {
    setStatus('open-status', dropFailed([file.name]).replace('Add files or Add folder', 'Open archive'), true);
    return;
  }
  openArchive(file);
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

// The target of the system this page runs on, when it is offered.
function ownTarget() {
  const ua = navigator.userAgent;
  const guesses = [[/Windows/.test(ua) && /Win64|WOW64|x64/.test(ua), 'windows'], [/Windows/.test(ua), 'windows-i386'],
    [/Android|iPhone|iPad|Mac OS/.test(ua), ''], [/x86_64|amd64/.test(ua), 'linux-x86_64'], [/aarch64|arm64/.test(ua), 'linux-aarch64'],
    [/armv7|armv8l/.test(ua), 'linux-armhf'], [/i[3-6]86/.test(ua), 'linux-i386'], [/riscv64/.test(ua), 'linux-riscv64']];
  const hit = guesses.find(([yes]) => yes);
  return offered.find((t) => hit && t.name === hit[1]) || offered.find((t) => t.name === 'dos') || offered[0];
}

function fillTargets() {
  const select = $('extractor');
  select.replaceChildren(...offered.map((t) => new Option(t.label, t.name)));
  select.value = ownTarget().name;
  $('archive-name').value = chosenTarget().exeName ? exeDefault : plainDefault;
  checkName();
  const families = [...new Set(offered.map((t) => ({ linux: 'Linux', windows: 'Windows', dos: 'MS-DOS' })[t.name.split('-')[0]]))];
  $('systems').textContent = families.length > 1
    ? `${families.slice(0, -1).join(', ')} or ${families[families.length - 1]}` : families[0];
}

function init() {
  startWorker();
  fillTargets();
  $('filter-hint').dataset.text = $('filter-hint').textContent;

  $('open-input').addEventListener('change', (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) openArchive(file);
  });
  dropZone($('open-drop'), onOpenDrop);
  $('filter').addEventListener('input', applyFilter);
  $('filter-recurse').addEventListener('change', applyFilter);
  for (const th of document.querySelectorAll('#listing th')) {
    th.querySelector('button.sort').addEventListener('click', () => {
      const key = th.dataset.key;
      state.sort = { key, descending: state.sort.key === key && !state.sort.descending };
      refreshListing();
    });
  }
  $('select-all').addEventListener('change', (e) => tickAllShown(e.target.checked));
  const rows = $('rows');
  rows.addEventListener('change', onTick);
  rows.addEventListener('keydown', onRowKey);
  rows.addEventListener('focusin', onRowFocus);
  rows.addEventListener('click', (e) => {
    const save = e.target.closest('button.save');
    if (!save || save.getAttribute('aria-disabled') === 'true') return;
    const pos = Number(save.closest('tr').dataset.pos);
    extract([Number(save.closest('tr').dataset.index)], 'one', () => {
      focusRow(pos, 1);
      return null;
    });
  });
  // A refused row's box stays focusable, and unticked.
  rows.addEventListener('click', (e) => {
    if (e.target.matches('input.pick[aria-disabled=true]')) e.preventDefault();
  }, true);
  $('table-wrap').addEventListener('scroll', scheduleDraw, { passive: true });
  window.addEventListener('resize', scheduleDraw);
  $('test-button').addEventListener('click', testArchive);
  $('extract-all').addEventListener('click', () => extract(state.archive.files.map((_, i) => i), saveMode()));
  $('extract-shown').addEventListener('click', () => extract([...table.order], saveMode()));
  $('extract-ticked').addEventListener('click', () =>
    extract(state.archive.files.map((_, i) => i).filter((i) => state.ticked.has(i)), saveMode()));
  if (typeof window.showDirectoryPicker === 'function') $('save-to-view').hidden = false;
  for (const section of ['open', 'make']) $(`${section}-cancel`).addEventListener('click', cancelWork);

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
  dropZone($('make-drop'), (t) => onMakeDrop(t).catch((e) => setStatus('drop-status', e.message, true)));
  $('clear-inputs').addEventListener('click', () => {
    state.inputs = [];
    setStatus('drop-status', '');
    inputsChanged().catch((e) => setStatus('scan-status', e.message, true));
    $('add-files').focus();
  });
  $('extractor').addEventListener('change', () => {
    const name = $('archive-name');
    const exe = chosenTarget().exeName;
    if (exe && name.value === plainDefault) name.value = exeDefault;
    if (!exe && name.value === exeDefault) name.value = plainDefault;
    checkName();
    rescan().catch((e) => setStatus('scan-status', e.message, true));
  });
  $('level').addEventListener('change', () => rescan().catch((e) => setStatus('scan-status', e.message, true)));
  $('archive-name').addEventListener('input', checkName);
  $('leave-out').addEventListener('change', () => { if (state.scan) showScan(); });
  $('make-button').addEventListener('click', makeArchive);
}

init();
