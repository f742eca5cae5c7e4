/* global early, compiled, workerUrl */

// ---- The module, compiled once for the page (early.js); each run's worker
// gets it and instantiates it with fresh memory. One worker waits ready
// for the next pack: the first one started in the page's head.
function startWorker() {
  let w = early.worker;
  early.worker = null;
  if (w === null) {
    w = new Worker(workerUrl);
    compiled.then((module) => w.postMessage({ type: 'module', module }));
  }
  w.stage = null;
  stageAhead(w);
  w.onmessage = (e) => {
    if (e.data.type === 'ready' && !readiness.program) {
      readiness.program = true;
      readyIfSo();
    }
  };
  for (const e of early.heard.splice(0)) w.onmessage(e);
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
    const root = await early.root;
    if (root === null) throw new Error('no folder of its own');
    await new Promise((resolve) => {
      navigator.locks.request(stagePrefix + tab, () => {
        resolve();
        return new Promise(() => {});
      });
    });
    staging = root;
    removeTabsGone(root);
  } catch (e) {
    staging = null; // opened from file://, or a browser without it
  }
  describeWhere();
  if (spare !== null) stageAhead(spare);
  readiness.staging = true;
  readyIfSo();
}

// The files of tabs gone, removed while the page goes on: a pack given
// meanwhile need not wait for hundreds of megabytes to go.
async function removeTabsGone(root) {
  try {
    const held = new Set((await navigator.locks.query()).held.map((l) => l.name));
    for await (const name of root.keys()) {
      const owner = stagePrefix + name.slice(stagePrefix.length).split('-')[0];
      if (name.startsWith(stagePrefix) && !held.has(owner)) await root.removeEntry(name).catch(() => {});
    }
  } catch (e) {
    // left for the next tab
  }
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
