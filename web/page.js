// The page around the web edition: it compiles the program's module once,
// runs the program on each pack in a worker of its own (fresh records for
// every run), shows the screen, says what a person would hear, passes the
// keys of the question on, and at the end gives the outcome, the zip or the
// folder's files, and the log of standard output.
/* global Terminal, tolvexWorkerSource, tolvexWasm, tolvexScreenSource */
'use strict';

// In zip mode without the page's own file system every file is held in
// memory until the zip is made; above this the page advises the folder.
const zipAdvisedUpTo = 500 * 1000 * 1000;

const $ = (id) => document.getElementById(id);

// ---- The screen, xterm.js, whose script (large for a page) is loaded
// apart once the page can take a pack: a run begun before it is there
// draws once it is.
let term = null;
let unseen = ''; // drawn before the screen was there
let whenShown = [];

function openScreen() {
  // 80 columns take about 48 times the font's size; on a phone the font
  // stays readable and the screen scrolls sideways in its box.
  term = new Terminal({
    cols: 80,
    rows: 25,
    // A line feed of the direct console goes down in the same column; those
    // of standard output and error come as CR LF already.
    convertEol: false,
    disableStdin: true,
    scrollback: 1000,
    cursorStyle: 'underline',
    fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", monospace',
    fontSize: Math.max(11, Math.min(16, Math.floor((window.innerWidth - 40) / 48))),
    theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });
  term.open($('screen'));
  // The screen takes no input of its own (the question's keys are heard
  // wherever the focus is), so its input box is no stop for Tab and no text
  // box for a screen reader.
  term.textarea.inert = true;
  term.textarea.setAttribute('aria-hidden', 'true');
  term.attachCustomKeyEventHandler((e) => e.key !== 'Tab');
  term.onBell(bell);
  term.write(unseen);
  unseen = '';
  for (const f of whenShown) f();
  whenShown = [];
  showScrolls();
}

// Where the screen is wider than its box, the page says that it scrolls.
function showScrolls() {
  const box = $('screen-box');
  $('scrolls').hidden = box.scrollWidth <= box.clientWidth;
}
window.addEventListener('resize', () => {
  if (term !== null) showScrolls();
});

// While the question waits, its end (the cursor) and the buttons are in
// view, however narrow the window.
function questionInView() {
  const box = $('screen-box');
  const screen = $('screen').querySelector('.xterm-screen');
  const cell = screen.getBoundingClientRect().width / term.cols;
  const left = screen.getBoundingClientRect().left - box.getBoundingClientRect().left + box.scrollLeft;
  const end = left + (term.buffer.active.cursorX + 1) * cell + 6;
  if (end > box.scrollLeft + box.clientWidth) box.scrollLeft = end - box.clientWidth;
  $('answer').scrollIntoView({ block: 'nearest' });
}

function draw(text) {
  if (term !== null) term.write(text);
  else unseen += text;
}

// Once the screen shows everything drawn.
function afterDrawn(f) {
  if (term !== null) term.write('', f);
  else whenShown.push(() => term.write('', f));
}

function clearScreen() {
  if (term !== null) term.reset();
  unseen = '';
  whenShown = [];
}

let audio = null;
function bell() {
  try {
    audio = audio || new AudioContext();
    const o = audio.createOscillator();
    o.frequency.value = 800;
    o.connect(audio.destination);
    o.start();
    o.stop(audio.currentTime + 0.12);
  } catch (e) {
    // no sound here
  }
}

// The rendered text holds the characters drawn and BEL, BS, TAB, LF and
// CR; any other control, which would begin a sequence, never reaches the
// screen.
const noControls = /[\x00-\x06\x0b\x0c\x0e-\x1f\x7f-\x9f]/g;

// ---- The transcript, what a screen reader reads: each line as it stands
// once written (a progress line as the result written over it), and the
// question as soon as it is drawn, in the log region, which says each line
// as it comes and keeps every one of a run to be read again. Lines are put
// there a few times a second, a batch in full; thousands at once in pieces,
// each laid out in a frame of its own.
const heard = { partial: '', queue: [], timer: null, asked: false, question: null, done: [] };
const linesAtOnce = 400;

function lineAsShown(piece) {
  const t = piece.replace(/\r+$/, '');
  return t.slice(t.lastIndexOf('\r') + 1).replace(/[\x07\x08]/g, '').trim();
}

function hearText(text) {
  const pieces = (heard.partial + text).split('\n');
  // Of the line still open only its last stretch after a carriage return
  // can be heard: the progress lines of a long entry, ended by carriage
  // returns alone, would grow it without end.
  const open = pieces.pop();
  heard.partial = open.slice(open.replace(/\r+$/, '').lastIndexOf('\r') + 1);
  for (const p of pieces) {
    const line = lineAsShown(p);
    // The question, put there as soon as it was drawn, is not put again.
    if (line === heard.question) heard.question = null;
    else if (line !== '') heard.queue.push([line, null]);
  }
  if (heard.queue.length > 0 && heard.timer === null) heard.timer = setTimeout(sayHeard, 400);
}

// The question is the program's own, in Spanish, and is read as Spanish.
function hearQuestion(line) {
  heard.queue.push([line, 'es']);
  sayHeard();
}

function sayHeard() {
  clearTimeout(heard.timer);
  heard.timer = null;
  const lines = document.createDocumentFragment();
  for (const [text, lang] of heard.queue.splice(0, linesAtOnce)) {
    const p = document.createElement('p');
    p.textContent = text;
    if (lang !== null) p.lang = lang;
    lines.append(p);
  }
  $('transcript').append(lines);
  if (heard.queue.length > 0) {
    // The next piece after the browser has drawn a frame.
    heard.timer = setTimeout(sayHeard, 20);
    return;
  }
  const done = heard.done;
  heard.done = [];
  for (const f of done) f();
}

// Once every line given is in the transcript.
function afterHeard(f) {
  if (heard.queue.length === 0) f();
  else heard.done.push(f);
}

function hearingAnew() {
  clearTimeout(heard.timer);
  heard.timer = null;
  heard.partial = '';
  heard.queue = [];
  heard.asked = false;
  heard.question = null;
  heard.done = [];
  $('transcript').textContent = '';
}

// ---- The module, compiled once for the page; each run's worker gets it
// and instantiates it with fresh memory. One worker waits ready for the
// next pack.
const workerUrl = URL.createObjectURL(new Blob([tolvexWorkerSource], { type: 'text/javascript' }));
const compiled = fetch(`data:application/wasm;base64,${tolvexWasm}`)
  .then((r) => r.arrayBuffer())
  .then((b) => WebAssembly.compile(b));

function startWorker() {
  const w = new Worker(workerUrl);
  w.stage = null;
  stageAhead(w);
  w.onmessage = (e) => {
    if (e.data.type === 'ready' && !readiness.program) {
      readiness.program = true;
      readyIfSo();
    }
  };
  compiled.then((module) => w.postMessage({ type: 'module', module }));
  return w;
}

let spare = null;

// ---- The page is ready (data-ready, the seconds since it was opened) once
// its first worker is and it knows where a zip is built: a pack given
// before then (shared, opened with the app, dropped at once) waits, so
// that it is built where the page says.
const readiness = { program: false, staging: false, waiting: null };

function readyIfSo() {
  if (!readiness.program || !readiness.staging || document.body.dataset.ready !== undefined) return;
  document.body.dataset.ready = (performance.now() / 1000).toFixed(3);
  loadScreen();
  const pack = readiness.waiting;
  readiness.waiting = null;
  if (pack !== null) run(pack);
}

// ---- Where the page has a file system of its own, a zip is staged there,
// in a file of this tab's; each tab holds a lock while it is open, and the
// files of tabs gone are removed.
const tab = Math.random().toString(36).slice(2, 10);
const stagePrefix = 'tolvex-run-';
let staging = null; // the page's own folder, once known to be there
let stagedNames = [];
let runs = 0;

async function stageSetup() {
  try {
    const root = await navigator.storage.getDirectory();
    await new Promise((resolve) => {
      navigator.locks.request(stagePrefix + tab, () => {
        resolve();
        return new Promise(() => {});
      });
    });
    const held = new Set((await navigator.locks.query()).held.map((l) => l.name));
    for await (const name of root.keys()) {
      const owner = stagePrefix + name.slice(stagePrefix.length).split('-')[0];
      if (name.startsWith(stagePrefix) && !held.has(owner)) await root.removeEntry(name).catch(() => {});
    }
    staging = root;
  } catch (e) {
    staging = null; // opened from file://, or a browser without it
  }
  describeWhere();
  if (spare !== null) stageAhead(spare);
  readiness.staging = true;
  readyIfSo();
}

// The waiting worker opens its zip's file before it is given a pack.
function stageAhead(w) {
  if (staging === null || w.stage !== null) return;
  w.stage = `${stagePrefix}${tab}-${++runs}.zip`;
  w.postMessage({ type: 'stage', name: w.stage });
}

function unstage() {
  if (staging !== null) for (const n of stagedNames) staging.removeEntry(n).catch(() => {});
  stagedNames = [];
}

// ---- The run.
let worker = null;
let folder = null;
let urls = [];
let asking = false;
let startedAt = 0;
let offered = null; // a pack the system gave, not run yet

function setState(state) {
  document.body.dataset.state = state;
}

function sizeText(n) {
  return n === 1 ? '1 byte' : `${n.toLocaleString('en')} bytes`;
}

function filesText(n) {
  if (n === 0) return 'no file';
  return n === 1 ? '1 file' : `${n.toLocaleString('en')} files`;
}

function item(text) {
  const li = document.createElement('li');
  li.textContent = text;
  $('links').append(li);
  return li;
}

function link(name, blob, text) {
  const a = document.createElement('a');
  a.download = name;
  a.textContent = text;
  if (blob !== null) {
    a.href = URL.createObjectURL(blob);
    urls.push(a.href);
  }
  const li = document.createElement('li');
  li.append(a);
  $('links').append(li);
  return a;
}

// The questions of a run are counted in data-asked, the state in
// data-state: idle (before the first run), running, question, ended.
// Answered with a button, the buttons stay, unable, until the next
// question takes the focus to its own button, or the end to its link:
// hidden at once, they would leave the focus to the page.
let answeredByButton = false;

function answerable(on) {
  asking = on;
  for (const b of $('answer').querySelectorAll('button')) b.removeAttribute('aria-disabled');
  if (on) {
    document.body.dataset.asked = String(Number(document.body.dataset.asked ?? 0) + 1);
    $('answer').hidden = false;
    if (answeredByButton) $('answer-s').focus();
  } else {
    $('answer').hidden = true;
  }
  answeredByButton = false;
  setState(on ? 'question' : 'running');
}

function answered() {
  asking = false;
  answeredByButton = $('answer').contains(document.activeElement);
  if (answeredByButton) for (const b of $('answer').querySelectorAll('button')) b.setAttribute('aria-disabled', 'true');
  else $('answer').hidden = true;
  setState('running');
}

function answer(code) {
  if (asking && worker !== null) worker.postMessage({ type: 'key', code });
}

function stem(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// The end in plain words, with where the files are; the status number is
// given beside it.
function endSentence(status, n) {
  const files = filesText(n);
  const into = n === 0 ? '' : folder !== null ? ` into the folder ${folder.name}` : ' into the zip below';
  switch (status) {
    case 0: return `${files[0].toUpperCase()}${files.slice(1)} extracted${into}.`;
    case 1: return 'No pack was named.';
    case 2: return 'The pack cannot be opened.';
    case 3: return `The pack ends early: ${files} extracted${into}, the last one cut short.`;
    case 4: return `There is not enough memory for the copy: ${files} extracted${into}.`;
    case 5: return `A file could not be written, and the run stopped there: ${files} extracted${into}.`;
    case 6: return 'This file is not a pack: nothing was extracted.';
    default: return `The run ended with status ${status}.`;
  }
}

const pause = () => new Promise((r) => setTimeout(r, 0));

async function finished(m, name, dest, w) {
  w.terminate();
  worker = null;
  spare ??= startWorker();
  answerable(false);
  // Whatever is left of the transcript, the last line even unended.
  if (heard.partial.trim() !== '') hearText('\n');
  sayHeard();
  const seconds = (performance.now() - startedAt) / 1000;
  // The end is said once, by the status region it is shown in.
  $('status').textContent = endSentence(m.status, m.count);
  $('exit').textContent = `Exit status ${m.status}, ${seconds.toFixed(1)} s.`;
  document.body.dataset.status = String(m.status);
  if (folder === null && m.zip !== null)
    link(`${dest}.zip`, m.zip, `${dest}.zip`).after(` (${filesText(m.count)}, ${sizeText(m.zip.size)})`);
  // The files made, the first few hundred, each with its own download
  // where it is in a zip: a slice of the zip, made a few dozen at a time
  // so that the page stays responsive.
  const anchors = [];
  for (const f of m.list) {
    const a = link(f.name, null, f.name);
    a.after(` (${sizeText(f.size)})`);
    if (folder === null) anchors.push([a, f]);
    else a.replaceWith(f.name);
  }
  if (m.count > m.list.length)
    item(`… and ${filesText(m.count - m.list.length)} more ${folder === null ? 'in the zip' : 'in the folder'}.`);
  link(`${name}.log`, m.log, `${name}.log`).after(' (what the program wrote to standard output)');
  for (let i = 0; i < anchors.length; i++) {
    if (i % 50 === 49) await pause();
    if (worker !== null || urls.length === 0) return; // another run began meanwhile
    const [a, f] = anchors[i];
    a.href = URL.createObjectURL(m.zip.slice(f.at, f.at + f.size));
    urls.push(a.href);
  }
  // data-seconds: from the pack given to every file's link made.
  document.body.dataset.seconds = ((performance.now() - startedAt) / 1000).toFixed(3);
  // The focus to the zip (or the log, where there is no zip).
  $('links').querySelector('a').focus();
  // Ended once the screen shows everything and the transcript has it.
  afterHeard(() => afterDrawn(() => setState('ended')));
}

// A pack given before the page is ready waits for it; the last one given.
function run(pack) {
  $('offer').hidden = true;
  offered = null;
  if (document.body.dataset.ready === undefined) {
    readiness.waiting = pack;
    $('status').textContent = `${pack.name} is extracted once the page is ready.`;
    return;
  }
  start(pack);
}

function start(pack) {
  if (worker !== null) worker.terminate();
  for (const u of urls) URL.revokeObjectURL(u);
  urls = [];
  unstage();
  $('links').textContent = '';
  $('status').textContent = '';
  $('exit').textContent = '';
  delete document.body.dataset.status;
  delete document.body.dataset.asked;
  delete document.body.dataset.seconds;
  delete document.body.dataset.zip;
  $('screen-box').scrollLeft = 0;
  clearScreen();
  hearingAnew();
  const name = stem(pack.name);
  const dest = folder !== null ? folder.name : name;
  $('note').textContent = folder === null && staging === null && pack.size > zipAdvisedUpTo ? bigPackNote() : '';
  answerable(false); // a question of a run given up is closed
  startedAt = performance.now();
  const w = spare ?? startWorker();
  spare = null;
  worker = w;
  let stage = null;
  if (folder === null && staging !== null) {
    stageAhead(w);
    stage = w.stage;
  }
  // The file opened ahead is removed with the run's, whether used or not.
  if (w.stage !== null) stagedNames = [w.stage, `${w.stage}-2`];
  w.onmessage = (e) => {
    const m = e.data;
    if (w !== worker) return;
    if (m.type === 'draw') {
      const text = m.screen.replace(noControls, '');
      draw(text);
      hearText(text);
      // The question is drawn once the keys are heard.
      if (heard.asked && heard.partial.trim() !== '') {
        heard.asked = false;
        heard.question = lineAsShown(heard.partial);
        hearQuestion(heard.question);
        afterDrawn(questionInView);
      }
    } else if (m.type === 'question') {
      answerable(true);
      heard.asked = true;
    } else if (m.type === 'answered') {
      answered();
    } else if (m.type === 'started') {
      // Where the zip is built: on the page's own disk, or in memory.
      if (folder === null) document.body.dataset.zip = m.staged ? 'disk' : 'memory';
    } else if (m.type === 'end') {
      finished(m, name, dest, w);
    } else if (m.type === 'failed') {
      w.terminate();
      worker = null;
      spare ??= startWorker();
      answerable(false);
      $('status').textContent = `The run failed: ${m.what}`;
      setState('ended');
    }
  };
  w.onerror = (e) => {
    $('status').textContent = `The run failed: ${e.message}`;
    setState('ended');
  };
  w.postMessage({ type: 'run', pack, dest, folder, stage });
}

const canPickFolders = typeof window.showDirectoryPicker === 'function';

function bigPackNote() {
  return canPickFolders
    ? 'This pack is large: its files are held in memory until the zip is made. ' +
        'Folder… writes them straight into a folder.'
    : 'This pack is large: its files are held in memory until the zip is made.';
}

// Where the files go, and for large packs what is advised, beside the
// choice itself, before any run.
function describeWhere() {
  let text;
  if (folder !== null) text = `The files go straight into the folder ${folder.name}.`;
  else if (staging !== null) text = 'The files go into a zip, built on this device\'s disk as they come, for a pack of any size.';
  else if (canPickFolders) text = `The files go into a zip, held in memory until it is made: for a pack over ${zipAdvisedUpTo / 1e6} MB, choose Folder… first.`;
  else text = `The files go into a zip, held in memory until it is made (advised up to ${zipAdvisedUpTo / 1e6} MB).`;
  $('where').textContent = text;
  $('to-zip').hidden = folder === null;
}

// Straight into this folder from now on; null: into a zip again.
function useFolder(handle) {
  folder = handle;
  describeWhere();
}

if (canPickFolders) {
  $('folder').hidden = false;
  $('folder').addEventListener('click', async () => {
    try {
      useFolder(await window.showDirectoryPicker({ mode: 'readwrite', id: 'tolvex' }));
    } catch (e) {
      // no folder picked
    }
  });
  $('to-zip').addEventListener('click', () => useFolder(null));
}
describeWhere();
spare = startWorker();
stageSetup();

$('choose').addEventListener('click', () => $('pack').click());
$('pack').addEventListener('change', () => {
  const f = $('pack').files[0];
  if (f) run(f);
  $('pack').value = '';
});

document.addEventListener('dragover', (e) => {
  e.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  const f = e.dataTransfer.files[0];
  if (f) run(f);
});

// The question's keys, wherever the focus is: a character alone, without
// Ctrl, Alt or Meta; no function or cursor key, nothing echoed. The space
// bar still presses the button or link that has the focus.
window.addEventListener('keydown', (e) => {
  if (!asking || e.ctrlKey || e.altKey || e.metaKey || [...e.key].length !== 1) return;
  if (e.key === ' ' && document.activeElement?.matches('button, a')) return;
  e.preventDefault();
  answer(e.key.codePointAt(0));
}, true);
$('answer-s').addEventListener('click', () => answer(0x73));
$('answer-n').addEventListener('click', () => answer(0x6e));

// ---- A pack the system gives the app (web/app.js): shared to it, or
// opened with it. Any site can post a pack to the share address, and a
// launch does not say who asked for it, so the pack is shown, its name and
// size, and is run only when the person says so.
function offer(pack, how) {
  offered = pack;
  $('offer-text').textContent = `${how}: ${pack.name} (${sizeText(pack.size)}). ` +
    'Extract it only if you gave it yourself.';
  $('offer').hidden = false;
  $('offer-run').focus();
}

$('offer-run').addEventListener('click', () => {
  if (offered !== null) run(offered);
});
$('offer-drop').addEventListener('click', () => {
  offered = null;
  $('offer').hidden = true;
});

// For the tests and the benchmark, which stand the origin-private file
// system in for a picked folder; run: a pack given as a dropped one is;
// offer: a pack the system gave, run on the person's word.
window.tolvexPage = { useFolder, run, offer };

// The screen's script, once the page can take a pack (or after half a
// second at the latest), compiled away from the page's thread where the
// browser can.
let screenScript = null;
function loadScreen() {
  if (screenScript !== null) return;
  screenScript = document.createElement('script');
  screenScript.src = URL.createObjectURL(new Blob([tolvexScreenSource], { type: 'text/javascript' }));
  screenScript.onload = openScreen;
  document.body.append(screenScript);
}
setTimeout(loadScreen, 500);
