// ---- The run.
let worker = null;
let urls = [];
let questionOpen = false; // the program waits for a key
let asking = false; // and the page shows its question: keys are passed on
let startedAt = 0;

function setState(state) {
  document.body.dataset.state = state;
}

// A count with a comma between thousands, as toLocaleString('en') gives
// it: that one's first call costs Chromium 20 ms.
function thousands(n) {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

function sizeText(n) {
  return n === 1 ? '1 byte' : `${thousands(n)} bytes`;
}

function filesText(n) {
  if (n === 0) return 'no file';
  return n === 1 ? '1 file' : `${thousands(n)} files`;
}

function item(text) {
  const li = document.createElement('li');
  li.textContent = text;
  $('links').append(li);
  return li;
}

// A link to a Blob, or to bytes (a small zip, a log): their address holds
// them; or, with null, one given its address later.
function link(name, data, text) {
  const a = document.createElement('a');
  a.download = name;
  a.textContent = text;
  if (data instanceof Blob) {
    a.href = URL.createObjectURL(data);
    urls.push(a.href);
  } else if (data !== null) {
    a.setAttribute('href', dataAddress(data));
  }
  const li = document.createElement('li');
  li.append(a);
  $('links').append(li);
  return a;
}

// The item of a small file whose bytes came while the run went on, made
// then and shown at the end: its address, the costliest part of a link,
// made while the page's thread had nothing else to do.
let keptItems = [];
function keptItem(f, bytes) {
  const a = document.createElement('a');
  a.download = f.name;
  a.textContent = f.name;
  // The attribute, not the property: given to the property, the address
  // cost Chromium's thread 5 ms for a floppy's 120 links, against 1.5.
  a.setAttribute('href', dataAddress(bytes));
  const li = document.createElement('li');
  li.append(a, ` (${sizeText(f.size)})`);
  keptItems.push(li);
}

// The questions of a run are counted in data-asked, the state in
// data-state: idle (before the first run), running, question, ended.
// Answered with a button, the buttons stay, unable, until the next
// question takes the focus to its own button, or the end to its link:
// hidden at once, they would leave the focus to the page.
let answeredByButton = false;

// The keys, the buttons and the state come with the question on the
// screen, once it is open and the page has moved the question into view:
// shown before, the buttons would jump away from under the pointer as the
// screen opened above them, and a key would answer a question not yet seen.
function answerable(on) {
  questionOpen = on;
  asking = false;
  for (const b of $('answer').querySelectorAll('button')) b.removeAttribute('aria-disabled');
  if (on) {
    document.body.dataset.asked = String(Number(document.body.dataset.asked ?? 0) + 1);
    screenMayOpen();
  } else {
    $('answer').hidden = true;
    answeredByButton = false;
    setState('running');
  }
}

function questionShown(w) {
  if (!questionOpen || w !== worker) return;
  asking = true;
  $('answer').hidden = false;
  if (answeredByButton) $('answer-s').focus();
  answeredByButton = false;
  questionInView();
  setState('question');
}

function answered() {
  questionOpen = false;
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

// The program's exit statuses that a run of the page can end with, as
// src/finish.h names them.
const exitStatus = { done: 0, usage: 1, notOpened: 2, cutShort: 3, noMemory: 4, notWritten: 5, notAPack: 6 };

// The end in plain words, with where the files are; the status number is
// given beside it.
function endSentence(status, n) {
  const files = filesText(n);
  const into = n === 0 ? '' : folder !== null ? ` into the folder ${folder.name}` : ' into the zip below';
  switch (status) {
    case exitStatus.done: return `${files[0].toUpperCase()}${files.slice(1)} extracted${into}.`;
    case exitStatus.usage: return 'No pack was named.';
    case exitStatus.notOpened: return 'The pack cannot be opened.';
    case exitStatus.cutShort: return `The pack ends early: ${files} extracted${into}, the last one cut short.`;
    case exitStatus.noMemory: return `There is not enough memory for the copy: ${files} extracted${into}.`;
    case exitStatus.notWritten: return `A file could not be written, and the run stopped there: ${files} extracted${into}.`;
    case exitStatus.notAPack: return 'This file is not a pack: nothing was extracted.';
    default: return `The run ended with status ${status}.`;
  }
}

const pause = () => new Promise((r) => setTimeout(r, 0));

// A small file's link holds its bytes: an address of a Blob costs Chromium
// most of a millisecond for each.
function dataAddress(bytes) {
  let text;
  if (typeof bytes.toBase64 === 'function') {
    text = bytes.toBase64();
  } else {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x2000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x2000));
    text = btoa(binary);
  }
  return `data:application/octet-stream;base64,${text}`;
}

// The links come first, then the transcript's last lines and the end in
// words, and the next run's worker, the focus and the screen last: each of
// those waits for the page's thread, and a person waits for the links.
async function finished(m, name, dest, w, screenLeft) {
  w.terminate();
  worker = null;
  answerable(false);
  const began = startedAt;
  const seconds = (performance.now() - began) / 1000;
  if (folder === null && m.zip !== null)
    link(`${dest}.zip`, m.zip, `${dest}.zip`).after(` (${filesText(m.count)}, ${sizeText(m.zip.size ?? m.zip.length)})`);
  // The files made, the first few hundred, each with its own download
  // where it is in a zip: a small one's bytes in its address, made as
  // they came; a larger one's a slice of the zip, made a few dozen at a
  // time so that the page stays responsive (each slice and its address
  // cost Chromium most of a millisecond).
  const anchors = [];
  for (const f of m.list) {
    if (folder === null && f.keptAt >= 0) {
      $('links').append(keptItems[f.keptAt]);
      continue;
    }
    const a = link(f.name, null, f.name);
    a.after(` (${sizeText(f.size)})`);
    if (folder !== null) a.replaceWith(f.name);
    else anchors.push([a, f]);
  }
  keptItems = [];
  if (m.count > m.list.length)
    item(`… and ${filesText(m.count - m.list.length)} more ${folder === null ? 'in the zip' : 'in the folder'}.`);
  const log = link(`${name}.log`, m.log, `${name}.log`);
  log.after(' (what the program wrote to standard output)');
  // The screen's last lines, drawn once the links are there.
  draw(screenLeft);
  // Whatever is left of the transcript, the last line even unended.
  if (heard.partial.trim() !== '') hearText('\n');
  sayHeard();
  // The end is said once, by the status region it is shown in.
  $('status').textContent = endSentence(m.status, m.count);
  $('exit').textContent = `Exit status ${m.status}, ${seconds.toFixed(1)} s.`;
  document.body.dataset.status = String(m.status);
  for (let i = 0; i < anchors.length; i++) {
    if (i % 50 === 49) await pause();
    if (startedAt !== began) return; // another run began meanwhile
    const [a, f] = anchors[i];
    if (m.zip instanceof Blob) {
      a.href = URL.createObjectURL(m.zip.slice(f.at, f.at + f.size));
      urls.push(a.href);
    } else {
      a.setAttribute('href', dataAddress(m.zip.subarray(f.at, f.at + f.size)));
    }
  }
  // data-seconds: from the pack given to every file's link made.
  document.body.dataset.seconds = ((performance.now() - began) / 1000).toFixed(3);
  // The focus, the next run's worker and the screen once the links are
  // there to use: moving the focus took Firefox 10–20 ms, and opening the
  // screen takes the page's thread for tens of milliseconds.
  await pause();
  spare ??= startWorker();
  if (worker !== null) return;
  // The focus to the zip (or the log, where there is no zip).
  $('links').querySelector('a').focus();
  screenMayOpen();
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

// The worker is given the pack first, and the last run's screen and links
// cleared while it begins: what it says back is heard only after.
function start(pack) {
  if (worker !== null) worker.terminate();
  unstage();
  const name = stem(pack.name);
  const dest = folder !== null ? folder.name : name;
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
  w.postMessage({ type: 'run', pack, dest, folder, stage });
  for (const u of urls) URL.revokeObjectURL(u);
  urls = [];
  $('links').textContent = '';
  keptItems = [];
  $('status').textContent = '';
  $('exit').textContent = '';
  delete document.body.dataset.status;
  delete document.body.dataset.asked;
  delete document.body.dataset.seconds;
  delete document.body.dataset.zip;
  $('screen-box').scrollLeft = 0;
  clearScreen();
  hearingAnew();
  $('note').textContent = folder === null && staging === null && pack.size > zipAdvisedUpTo ? bigPackNote() : '';
  answerable(false); // a question of a run given up is closed
  screenMayOpen();
  // The run's last batch is heard at once, while the zip is made, and
  // drawn once the end's links are: xterm.js's work on it took Firefox
  // 10-20 ms of a floppy, which the links waited for.
  let screenLeft = '';
  w.onmessage = (e) => {
    const m = e.data;
    if (w !== worker) return;
    if (m.type === 'draw') {
      const text = m.screen.replace(noControls, '');
      if (m.last) screenLeft = text;
      else draw(text);
      hearText(text);
      // The question is drawn once the keys are heard.
      if (heard.asked && heard.partial.trim() !== '') {
        heard.asked = false;
        heard.question = lineAsShown(heard.partial);
        hearQuestion(heard.question);
        afterDrawn(() => questionShown(w));
      }
    } else if (m.type === 'question') {
      answerable(true);
      heard.asked = true;
    } else if (m.type === 'answered') {
      answered();
    } else if (m.type === 'kept') {
      let at = 0;
      for (const f of m.files) {
        keptItem(f, m.bytes.subarray(at, at + f.size));
        at += f.size;
      }
    } else if (m.type === 'end') {
      // Where the zip was built: on the page's own disk, or in memory.
      if (folder === null && m.zip !== null) document.body.dataset.zip = m.onDisk ? 'disk' : 'memory';
      finished(m, name, dest, w, screenLeft);
    } else if (m.type === 'failed') {
      draw(screenLeft);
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
}
