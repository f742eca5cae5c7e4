// ---- The page's start, run from its head before the rest of the page is
// read (web/build.mjs puts it there): the program's module compiled, the
// first run's worker started and the page's own file system asked for,
// which each take tens of milliseconds of the browser's. The worker's
// script and the module (base64) are text in the page, taken out once
// read; the module is decoded in one step where the browser can. The
// page's script (workers.js) takes the worker and what it said meanwhile.
'use strict';

function pageText(id) {
  const element = document.getElementById(id);
  const text = element.textContent;
  element.remove();
  return text;
}

function fromBase64(text) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
  const bytes = atob(text);
  const out = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; i++) out[i] = bytes.charCodeAt(i);
  return out;
}

const workerUrl = URL.createObjectURL(new Blob([pageText('worker-source')], { type: 'text/javascript' }));
const compiled = WebAssembly.compile(fromBase64(pageText('program')));

const early = {
  worker: new Worker(workerUrl),
  heard: [], // its messages before the page's script hears them itself
  // The page's own folder, or null where there is none (file://, or a
  // browser without it).
  root: (async () => {
    try {
      return await navigator.storage.getDirectory();
    } catch (e) {
      return null;
    }
  })(),
};
{
  const w = early.worker;
  w.onmessage = (e) => early.heard.push(e);
  compiled.then((module) => w.postMessage({ type: 'module', module }));
}

// Chromium compiles each of the module's functions the first time one
// runs, which took a small pack's run longer than its work: the sample
// pack, extracted unseen into a zip in memory in a worker of its own as the
// page starts, has the functions of every run compiled, for the workers
// share the module's code.
{
  const pack = new File([fromBase64(pageText('warm-pack'))], 'SAMPLE.MOX');
  compiled.then((module) => {
    const w = new Worker(workerUrl);
    w.onmessage = (e) => {
      if (e.data.type === 'end' || e.data.type === 'failed') w.terminate();
    };
    w.postMessage({ type: 'module', module });
    w.postMessage({ type: 'run', pack, dest: 'SAMPLE', folder: null, stage: null });
  });
}
