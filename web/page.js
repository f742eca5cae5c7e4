// The page around the web edition: it takes a pack, runs the program on
// it in a worker of its own (a fresh module for every run), shows the
// screen, passes the keys of the question on, and at the end gives the
// status, the zip or the folder's files, and the log of standard output.
/* global Terminal, tolvexWorkerSource, makeZip */
'use strict';

// In zip mode every file is held until the zip is made; above this the
// page recommends the folder mode.
const zipAdvisedUpTo = 500 * 1000 * 1000;

const statusWords = {
  0: 'every entry processed',
  1: 'no pack was named',
  2: 'the pack cannot be opened',
  3: 'the pack ended early',
  4: 'no memory for the copy',
  5: 'a file could not be written',
  6: 'not a pack',
};

const $ = (id) => document.getElementById(id);

const term = new Terminal({
  cols: 80,
  rows: 25,
  // A line feed of the direct console goes down in the same column; those
  // of standard output and error come as CR LF already.
  convertEol: false,
  disableStdin: true,
  screenReaderMode: true,
  scrollback: 1000,
  cursorStyle: 'underline',
  fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", monospace',
  // 80 columns take about 48 times the font's size: smaller on a phone.
  fontSize: Math.max(7, Math.min(16, Math.floor((window.innerWidth - 40) / 48))),
  theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
});
term.open($('screen'));

let audio = null;
term.onBell(() => {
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
});

// The rendered text holds the characters drawn and BEL, BS, TAB, LF and
// CR; any other control, which would begin a sequence, never reaches the
// screen.
const noControls = /[\x00-\x06\x0b\x0c\x0e-\x1f\x7f-\x9f]/g;

// The screen's live region, which a screen reader announces, collects what
// is drawn until 20 line feeds have come or a key is pressed: the progress
// lines of a long entry, each ended by a carriage return alone, would grow
// it without end. Only its latest text is kept.
const announcedChars = 4096;
function trimAnnounced() {
  const live = $('screen').querySelector('.live-region');
  if (live !== null && live.textContent.length > 2 * announcedChars)
    live.textContent = live.textContent.slice(-announcedChars);
}

const workerUrl = URL.createObjectURL(new Blob([tolvexWorkerSource], { type: 'text/javascript' }));
let worker = null;
let folder = null;
let urls = [];
let log = [];
let asking = false;
let startedAt = 0;

function setState(state) {
  document.body.dataset.state = state;
}

function sizeText(n) {
  return n === 1 ? '1 byte' : `${n.toLocaleString('en')} bytes`;
}

function link(name, blob, text) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  a.textContent = text;
  urls.push(a.href);
  const li = document.createElement('li');
  li.append(a);
  $('links').append(li);
  return a;
}

// The questions of a run are counted in data-asked, the state in
// data-state: idle, running, question, ended.
function answerable(on) {
  if (on) document.body.dataset.asked = String(Number(document.body.dataset.asked ?? 0) + 1);
  asking = on;
  $('answer-s').disabled = !on;
  $('answer-n').disabled = !on;
  $('asking').textContent = on ? 'Replace it? Press S or N.' : '';
  setState(on ? 'question' : 'running');
}

function answer(code) {
  if (asking && worker !== null) worker.postMessage({ type: 'key', code });
}

function stem(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

function finished(m, name, dest) {
  worker.terminate();
  worker = null;
  answerable(false);
  const words = statusWords[m.status] ?? 'the run ended';
  $('status').textContent = `Status ${m.status}: ${words}.`;
  const seconds = (performance.now() - startedAt) / 1000;
  document.body.dataset.seconds = seconds.toFixed(3);
  $('took').textContent = `${seconds.toFixed(1)} s`;
  document.body.dataset.status = String(m.status);
  if (folder === null && m.files.length > 0) {
    const zip = makeZip(m.files, new Date());
    link(`${dest}.zip`, zip, `${dest}.zip`).after(
      ` (${m.files.length} file${m.files.length === 1 ? '' : 's'}, ${sizeText(zip.size)})`);
    for (const f of m.files) link(f.name, f.blob, f.name).after(` (${sizeText(f.size)})`);
  } else if (folder !== null) {
    const li = document.createElement('li');
    li.textContent = `The files are in the folder ${folder.name}.`;
    $('links').append(li);
  }
  link(`${name}.log`, new Blob(log), `${name}.log`).after(' (what the program wrote to standard output)');
  // Ended once the screen shows everything.
  term.write('', () => setState('ended'));
}

function run(pack) {
  if (worker !== null) worker.terminate();
  for (const u of urls) URL.revokeObjectURL(u);
  urls = [];
  log = [];
  $('links').textContent = '';
  $('status').textContent = '';
  delete document.body.dataset.status;
  delete document.body.dataset.asked;
  term.reset();
  const name = stem(pack.name);
  const dest = folder !== null ? folder.name : name;
  $('note').textContent = folder === null && pack.size > zipAdvisedUpTo ? bigPackNote() : '';
  answerable(false); // a question of a run given up is closed
  $('took').textContent = '';
  startedAt = performance.now();
  worker = new Worker(workerUrl);
  worker.onmessage = (e) => {
    const m = e.data;
    if (m.type === 'draw') {
      term.write(m.screen.replace(noControls, ''), trimAnnounced);
      for (const bytes of m.stdout) log.push(bytes);
    } else if (m.type === 'question') {
      answerable(true);
    } else if (m.type === 'answered') {
      answerable(false);
    } else if (m.type === 'end') {
      finished(m, name, dest);
    } else if (m.type === 'failed') {
      worker.terminate();
      worker = null;
      answerable(false);
      $('status').textContent = `The run failed: ${m.what}`;
      setState('ended');
    }
  };
  worker.onerror = (e) => {
    $('status').textContent = `The run failed: ${e.message}`;
    setState('ended');
  };
  worker.postMessage({ type: 'run', pack, dest, folder });
}

const canPickFolders = typeof window.showDirectoryPicker === 'function';

function bigPackNote() {
  return canPickFolders
    ? 'This pack is large: in zip mode its files are held in memory until the zip is made. ' +
        'Choose Folder… first to write them straight into a folder.'
    : 'This pack is large: its files are held in memory until the zip is made. ' +
        'A browser with the folder mode (Chrome, Edge) writes them straight into a folder.';
}

// Straight into this folder from now on; null: into a zip again.
function useFolder(handle) {
  folder = handle;
  $('where').textContent = handle !== null
    ? `The files go straight into the folder ${handle.name}.`
    : `The files go into a zip, held in memory until it is made; over ${zipAdvisedUpTo / 1e6} MB, Folder… is advised.`;
  $('to-zip').hidden = handle === null;
}

if (canPickFolders) {
  $('folder').hidden = false;
  useFolder(null);
  $('folder').addEventListener('click', async () => {
    try {
      useFolder(await window.showDirectoryPicker({ mode: 'readwrite', id: 'tolvex' }));
    } catch (e) {
      // no folder picked
    }
  });
  $('to-zip').addEventListener('click', () => useFolder(null));
} else {
  $('where').textContent =
    `The files go into a zip, held in memory until it is made (advised up to ${zipAdvisedUpTo / 1e6} MB).`;
}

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
// Ctrl, Alt or Meta; no function or cursor key, nothing echoed.
window.addEventListener('keydown', (e) => {
  if (!asking || e.ctrlKey || e.altKey || e.metaKey || [...e.key].length !== 1) return;
  e.preventDefault();
  answer(e.key.codePointAt(0));
}, true);
$('answer-s').addEventListener('click', () => answer(0x73));
$('answer-n').addEventListener('click', () => answer(0x6e));

// For the tests and the benchmark, which stand the origin-private file
// system in for a picked folder.
window.tolvexPage = { useFolder };
