// The page around the web edition: it compiles the program's module once,
// runs the program on each pack in a worker of its own (fresh records for
// every run), shows the screen, says what a person would hear, passes the
// keys of the question on, and at the end gives the outcome, the zip or the
// folder's files, and the log of standard output. Its script is in parts,
// which web/build.mjs joins into one in this order, sharing their top-level
// names: screen.js, transcript.js, workers.js, where.js, run.js and
// start.js, which starts the page.
/* global Terminal, pageText, fromBase64 */

const $ = (id) => document.getElementById(id);

// ---- The screen, xterm.js, whose script (large for a page) is loaded
// apart once the page can take a pack: a run begun before it is there
// draws once it is.
let term = null;
let unseen = ''; // drawn before the screen was there
let whenShown = []; // what waits for the screen to show everything drawn
let noScreen = false; // a browser that can't inflate its script: the transcript alone

const screenRows = 25;
const screenScrollback = 1000; // lines

function openScreen() {
  // 80 columns take about 48 times the font's size; on a phone the font
  // stays readable and the screen scrolls sideways in its box.
  term = new Terminal({
    cols: 80,
    rows: screenRows,
    // A line feed of the direct console goes down in the same column; those
    // of standard output and error come as CR LF already.
    convertEol: false,
    disableStdin: true,
    scrollback: screenScrollback,
    cursorStyle: 'underline',
    fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", monospace',
    fontSize: Math.max(11, Math.min(16, Math.floor((window.innerWidth - 40) / 48))),
    theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });
  term.open($('screen'));
  scrollAreaOncePerFrame(term);
  // The screen takes no input of its own (the question's keys are heard
  // wherever the focus is), so its input box is no stop for Tab and no text
  // box for a screen reader.
  term.textarea.inert = true;
  term.textarea.setAttribute('aria-hidden', 'true');
  term.attachCustomKeyEventHandler((e) => e.key !== 'Tab');
  term.onBell(bell);
  term.write(lastLines(unseen));
  unseen = '';
  for (const f of whenShown) term.write('', f);
  whenShown = [];
  showScrolls();
}

// Until its 1,000 lines of scrollback are full, xterm.js 6.0 sets its
// scroll area's size and position, and its scroll bar's, at every line fed:
// a floppy's 240 lines took Firefox 30 ms more than the rest of the run.
// The area is set once a frame instead, as the frame's last call asks
// (xterm.js's own way for a resize); a later xterm.js without this
// viewport is left as it is.
function scrollAreaOncePerFrame(t) {
  const viewport = t._core?._viewport;
  if (typeof viewport?._sync !== 'function') return;
  const sync = viewport._sync;
  let queued = false;
  let last = [];
  viewport._sync = (...args) => {
    last = args;
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      sync.apply(viewport, last);
    });
  };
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
  if (term === null) {
    $('answer').scrollIntoView({ block: 'nearest' });
    return;
  }
  const box = $('screen-box');
  const screen = $('screen').querySelector('.xterm-screen');
  const cell = screen.getBoundingClientRect().width / term.cols;
  const left = screen.getBoundingClientRect().left - box.getBoundingClientRect().left + box.scrollLeft;
  const end = left + (term.buffer.active.cursorX + 1) * cell + 6;
  if (end > box.scrollLeft + box.clientWidth) box.scrollLeft = end - box.clientWidth;
  $('answer').scrollIntoView({ block: 'nearest' });
}

function draw(text) {
  if (term !== null) term.write(lastLines(text));
  else if (!noScreen) unseen += text;
}

// The screen holds its rows and 1,000 lines of scrollback, and no line
// drawn ever moves the cursor up: of a batch of more lines than that, the
// lines before are gone once it is drawn, and only the last are written,
// from just after a CR LF (the cursor in the first column of a row of its
// own): xterm.js would take each of 65,535 entries' lines on the page's
// thread. A bell among the lines left out still rings.
const screenKeeps = screenScrollback + screenRows;

function lastLines(text) {
  let feeds = 0;
  for (let i = text.length - 1; i > 0; i--) {
    if (text.charCodeAt(i) !== 10 || ++feeds <= screenKeeps || text.charCodeAt(i - 1) !== 13) continue;
    return (text.lastIndexOf('\x07', i) >= 0 ? '\x07' : '') + text.slice(i + 1);
  }
  return text;
}

// Once the screen shows everything drawn.
function afterDrawn(f) {
  if (term !== null) term.write('', f);
  else if (noScreen) f();
  else whenShown.push(f);
}

function withoutScreen() {
  noScreen = true;
  unseen = '';
  for (const f of whenShown) f();
  whenShown = [];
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

// The screen's script, once the page has been idle for a moment or a run
// needs the screen, compiled away from the page's thread where the browser
// can: running it and opening the screen take the page's thread for tens
// of milliseconds, which a pack given just then would wait for. Its text
// is the page's last element: the page may be ready before the parser has
// read it.
let screenScript = null;
function loadScreen() {
  if (screenScript !== null) return;
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', loadScreen, { once: true });
    return;
  }
  screenScript = document.createElement('script');
  let inflated;
  try {
    const deflated = new Blob([fromBase64(pageText('screen-source'))]);
    inflated = new Response(deflated.stream().pipeThrough(new DecompressionStream('deflate'))).blob();
  } catch (e) {
    withoutScreen();
    return;
  }
  inflated.then((js) => {
    screenScript.src = URL.createObjectURL(new Blob([js], { type: 'text/javascript' }));
    screenScript.onload = () => {
      screenLoaded = true;
      screenMayOpen();
    };
    document.body.append(screenScript);
  }, withoutScreen);
}

// Opening the screen takes the page's thread for tens of milliseconds
// (its fonts measured, its rows made), which the end of a run would wait
// for: a run begun before the screen is open has it opened once the run
// has gone on for a moment, or at the run's end, after its links. A run
// that asks waits for a person, and has it at once.
const screenWaitsFor = 150; // ms of a run
let screenLoaded = false;
function screenMayOpen() {
  if (term !== null) return;
  const wait = worker !== null && !questionOpen ? startedAt + screenWaitsFor - performance.now() : 0;
  if (wait > 0) setTimeout(screenMayOpen, wait);
  else if (!screenLoaded) loadScreen();
  else openScreen();
}

// Without a run, the screen is there a second after the page, once the
// page's thread is idle.
function screenWhenIdle() {
  setTimeout(() => (window.requestIdleCallback ?? setTimeout)(screenMayOpen), 1000);
}
