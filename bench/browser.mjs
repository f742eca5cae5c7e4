// The web page beside what people use to extract an archive in a page, in
// one run of each browser (headless Chromium and Firefox ESR): libarchive.js
// on a tar, 7z-wasm on a 7z, @zip.js/zip.js and fflate on a zip, each
// archive stored (no compression) and holding the same files as the pack.
// Workloads: the sample, a 1.4 MB "floppy" of 120 files, SIZE_MIB/4 and
// SIZE_MIB in one file, 10,000 files of 1 KiB. For each tool: the time from
// the file given to every file available (for the page: the link of its
// zip and of every file it lists made, as a person can use them; for the
// others: a Blob for each file), the largest growth of a browser process's
// peak memory meanwhile (every process of the browser, those begun during
// the run too), and the start-up, from navigation to ready for a file (for
// the page: where it stages a zip, once that is set up). Runs alternate
// between the tools, each in a page of its own; medians of each column.
// The Linux program's time is given beside.
//   node bench/browser.mjs PAGE TOLVEX GENPACK SCRATCH_DIR SIZE_MIB RUNS [OPTION...]
// Options: --also NAME=PAGE times another build of the page beside this one
// (say, the one before a change), in the same rounds; --only W1,W2 keeps
// the workloads so named (sample, floppy, 64, 256, many); --browser KIND
// keeps one browser (chromium or firefox); --settled yes gives the page
// its pack once its screen is open, as a person who takes a moment to
// choose one finds it (by default at once, as a pack shared to the app or
// opened with it comes), the run's drawing then counted in its time.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import * as t from '../web/tests/browser.mjs';
import { browserProcesses, largestGrowth, resetPeaks } from '../web/tests/memory.mjs';

const [page, tolvex, genpack, scratchDir, sizeMib, runsArg, ...options] = process.argv.slice(2);
if (!runsArg) {
  console.error('usage: node bench/browser.mjs PAGE TOLVEX GENPACK SCRATCH_DIR SIZE_MIB RUNS [--also NAME=PAGE] [--only W,...] [--browser KIND] [--settled yes]');
  process.exit(2);
}
const pages = { 'tolvex page': page }; // tool -> its tolvex.html
let only = null;
let kinds = ['chromium', 'firefox'];
let settled = false;
for (let i = 0; i < options.length; i += 2) {
  const [opt, value] = [options[i], options[i + 1] ?? ''];
  if (opt === '--also' && value.includes('=')) pages[value.slice(0, value.indexOf('='))] = value.slice(value.indexOf('=') + 1);
  else if (opt === '--only') only = value.split(',');
  else if (opt === '--browser') kinds = [value];
  else if (opt === '--settled') settled = value === 'yes';
  else {
    console.error(`bench/browser.mjs: unknown option ${opt} ${value}`);
    process.exit(2);
  }
}
const big = Number(sizeMib);
const runs = Number(runsArg);
const quick = big < 64;
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const modules = path.join(repo, 'web', 'node_modules');
const dir = fs.mkdtempSync(path.join(scratchDir, 'tolvex-browser-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

// ---- The workloads: a pack and the same files plain, then the archives of
// the plain files.
const workloads = [
  { name: 'sample', count: 3 },
  { name: 'floppy', count: 120, size: 12000 },
  { name: `${big / 4} MiB`, count: 1, size: (big / 4) * 2 ** 20 },
  { name: `${big} MiB`, count: 1, size: big * 2 ** 20 },
  { name: quick ? '300 x 1 KiB' : '10,000 x 1 KiB', count: quick ? 300 : 10000, size: 1024 },
].filter((w, i) => only === null || only.includes(['sample', 'floppy', String(big / 4), String(big), 'many'][i]));
function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', ...opts });
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')}: ${r.stderr}`);
}
for (const [i, w] of workloads.entries()) {
  w.dir = path.join(dir, `w${i}`);
  w.plain = path.join(w.dir, 'plain');
  fs.mkdirSync(w.plain, { recursive: true });
  w.pack = path.join(w.dir, 'w.mox');
  if (w.name === 'sample') {
    fs.copyFileSync(path.join(repo, 'sample', 'sample.mox'), w.pack);
    for (const [name, from] of [['README.TXT', 'README.TXT'], ['MANUAL.TXT', 'DOCS/MANUAL.TXT'], ['PALETTE.BIN', 'PALETTE.BIN']])
      fs.copyFileSync(path.join(repo, 'sample', 'files', from), path.join(w.plain, name));
  } else {
    run(genpack, [w.pack, w.plain, String(w.count), String(w.size)]);
  }
  w.bytes = fs.readdirSync(w.plain).reduce((n, f) => n + fs.statSync(path.join(w.plain, f)).size, 0);
  run('tar', ['-cf', path.join(w.dir, 'w.tar'), '-C', w.plain, '.']);
  run('sh', ['-c', 'cd "$1" && zip -0 -q -r ../w.zip .', 'sh', w.plain]);
  run('bsdtar', ['--format', '7zip', '--options', '7zip:compression=store', '-cf', path.join(w.dir, 'w.7z'), '-C', w.plain, '.']);
}

// ---- The pages: ours, and one for each peer, which takes a file from its
// input and makes every file in it a Blob.
const peers = {
  'libarchive.js': {
    archive: 'w.tar',
    script: `import { Archive } from '/node_modules/libarchive.js/dist/libarchive.js';
Archive.init({ workerUrl: '/node_modules/libarchive.js/dist/worker-bundle.js' });
const count = (o) => Object.values(o).reduce((n, v) => n + (v instanceof Blob ? 1 : count(v)), 0);
window.extract = async (file) => count(await (await Archive.open(file)).extractFiles());
window.ready = performance.now();`,
  },
  '7z-wasm': {
    archive: 'w.7z',
    script: `import SevenZip from '/node_modules/7z-wasm/7zz.es6.js';
const sz = await SevenZip({ locateFile: () => '/node_modules/7z-wasm/7zz.wasm', print: () => {}, printErr: () => {} });
window.extract = async (file) => {
  sz.FS.writeFile('/in.7z', new Uint8Array(await file.arrayBuffer()));
  sz.FS.mkdir('/out');
  sz.callMain(['x', '/in.7z', '-o/out', '-y', '-bso0', '-bsp0']);
  sz.FS.unlink('/in.7z');
  const blobs = [];
  for (const name of sz.FS.readdir('/out')) {
    if (name === '.' || name === '..') continue;
    blobs.push(new Blob([sz.FS.readFile('/out/' + name)]));
    sz.FS.unlink('/out/' + name);
  }
  return blobs.length;
};
window.ready = performance.now();`,
  },
  '@zip.js/zip.js': {
    archive: 'w.zip',
    script: `import * as zip from '/node_modules/@zip.js/zip.js/index.js';
window.extract = async (file) => {
  const reader = new zip.ZipReader(new zip.BlobReader(file));
  const blobs = [];
  for (const e of await reader.getEntries()) if (!e.directory) blobs.push(await e.getData(new zip.BlobWriter()));
  await reader.close();
  return blobs.length;
};
window.ready = performance.now();`,
  },
  fflate: {
    archive: 'w.zip',
    script: `import { unzipSync } from '/node_modules/fflate/esm/browser.js';
window.extract = async (file) => {
  const files = unzipSync(new Uint8Array(await file.arrayBuffer()));
  const blobs = [];
  for (const [name, data] of Object.entries(files)) if (!name.endsWith('/')) blobs.push(new Blob([data]));
  return blobs.length;
};
window.ready = performance.now();`,
  },
};
const peerPage = (script) => `<!DOCTYPE html><meta charset="utf-8"><title>peer</title>
<input type="file" id="file">
<script type="module">
${script}
document.getElementById('file').addEventListener('change', async (e) => {
  const t0 = performance.now();
  const n = await window.extract(e.target.files[0]);
  window.result = { s: (performance.now() - t0) / 1000, files: n };
});
</script>`;

const types = { '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.html': 'text/html' };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x').pathname;
  let body = null;
  let type = 'text/html';
  if (url.startsWith('/page/')) body = fs.readFileSync(pages[decodeURIComponent(url.slice(6))]);
  else if (url.startsWith('/peer/')) body = peerPage(peers[decodeURIComponent(url.slice(6))]?.script ?? '');
  else if (url.startsWith('/node_modules/')) {
    const file = path.join(modules, path.normalize(decodeURIComponent(url.slice(14))));
    if (file.startsWith(modules) && fs.existsSync(file) && fs.statSync(file).isFile()) {
      body = fs.readFileSync(file);
      type = types[path.extname(file)] ?? 'application/octet-stream';
    }
  }
  if (body === null) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': type });
  res.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

function native(w) {
  const out = path.join(w.dir, 'out');
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out);
  const start = process.hrtime.bigint();
  const r = spawnSync(tolvex, [w.pack, out], { stdio: ['ignore', 'ignore', 'ignore'] });
  const s = Number(process.hrtime.bigint() - start) / 1e9;
  if (r.status !== 0 || fs.readdirSync(out).length !== w.count) throw new Error(`tolvex failed (${r.status})`);
  return { s, grew: 0, startup: 0 };
}

// One run of a tool on a workload, in a new page: its start-up, time and
// memory.
async function inBrowser(b, tool, w) {
  const tab = await b.browser.newPage();
  try {
    const ours = tool in pages;
    await tab.goto(`${origin}/${ours ? 'page' : 'peer'}/${encodeURIComponent(tool)}`);
    await tab.waitForFunction(ours ? () => document.body.dataset.ready !== undefined : () => window.ready !== undefined,
      { polling: 10, timeout: 60000 });
    const startup = await tab.evaluate(ours ? () => Number(document.body.dataset.ready) * 1000 : () => window.ready);
    if (ours && settled) {
      await tab.waitForFunction(() => document.querySelector('#screen .xterm') !== null, { polling: 50, timeout: 60000 });
      await t.sleep(200);
    }
    // The page's clock, from the file given (before the page's own handler
    // hears it) to the end's links all made: the log's, the last one made,
    // there, and every link with its address (its attribute: the address
    // itself, read back, costs Firefox 40 ms for a floppy's data:
    // addresses, a cost of the clock and not of the page).
    if (ours) {
      await tab.evaluate(() => {
        window.addEventListener('change', () => {
          window.givenAt = performance.now();
        }, { capture: true, once: true });
        const links = document.getElementById('links');
        const made = () => {
          const as = [...links.querySelectorAll('a')];
          return as.length > 0 && as.at(-1).download.endsWith('.log') && as.every((a) => a.hasAttribute('href'));
        };
        new MutationObserver((_, o) => {
          if (window.givenAt === undefined || !made()) return;
          window.linkedAt = performance.now();
          o.disconnect();
        }).observe(links, { childList: true, subtree: true, attributes: true, attributeFilter: ['href'] });
      });
    }
    const root = b.browser.process().pid;
    const before = resetPeaks(browserProcesses(root));
    await (await tab.$(ours ? '#pack' : '#file')).uploadFile(ours ? w.pack : path.join(w.dir, peers[tool].archive));
    let s;
    if (ours) {
      await t.waitState(tab, 'ended', 600000);
      const status = await tab.evaluate(() => document.body.dataset.status);
      if (status !== '0') throw new Error(`the page ended with status ${status}`);
      s = await tab.evaluate(() => (window.linkedAt - window.givenAt) / 1000);
      if (!(s > 0)) throw new Error('the page\'s links were not seen made');
    } else {
      await tab.waitForFunction(() => window.result !== undefined, { polling: 20, timeout: 600000 });
      const r = await tab.evaluate(() => window.result);
      if (r.files !== w.count) throw new Error(`${tool} gave ${r.files} files of ${w.count}`);
      s = r.s;
    }
    return { s, grew: largestGrowth(before, root), startup: startup / 1000 };
  } finally {
    await tab.close();
  }
}

const tools = [...Object.keys(pages), ...Object.keys(peers)];
const median = (xs) => [...xs].sort((a, c) => a - c)[Math.floor((xs.length - 1) / 2)];
for (const kind of kinds) {
  process.env.TMPDIR = dir; // the profile, and the page's own files, beside the workloads
  const b = await t.launch(kind);
  const version = await b.browser.version();
  const got = {};
  try {
    for (const w of workloads) {
      for (let r = 0; r < runs; r++) {
        for (const tool of ['native', ...tools]) {
          let m;
          try {
            m = tool === 'native' ? native(w) : await inBrowser(b, tool, w);
          } catch (e) {
            m = { failed: e.message.split('\n')[0] };
          }
          (got[`${w.name}|${tool}`] ??= []).push(m);
        }
      }
    }
  } finally {
    await t.close(b);
  }
  console.log(`\nbrowser: ${version}, headless; ${runs} run(s) each, medians; time from the file given to every file available` +
    (settled ? '; the page given its pack once its screen is open' : ''));
  console.log(`${'workload'.padEnd(16)} ${'tool'.padEnd(15)} ${'s'.padStart(8)} ${'MiB/s'.padStart(7)} ${'peak +MiB'.padStart(10)} ${'start-up s'.padStart(11)}`);
  for (const w of workloads) {
    for (const tool of ['native', ...tools]) {
      const ms = got[`${w.name}|${tool}`];
      const failed = ms.find((m) => m.failed);
      if (failed) {
        console.log(`${w.name.padEnd(16)} ${tool.padEnd(15)} failed: ${failed.failed}`);
        continue;
      }
      const s = median(ms.map((m) => m.s));
      const grew = median(ms.map((m) => m.grew));
      const startup = median(ms.map((m) => m.startup));
      console.log(`${w.name.padEnd(16)} ${tool.padEnd(15)} ${s.toFixed(3).padStart(8)} ${(w.bytes / 2 ** 20 / s).toFixed(0).padStart(7)} ` +
        `${tool === 'native' ? '-'.padStart(10) : (grew / 2 ** 20).toFixed(0).padStart(10)} ${tool === 'native' ? '-'.padStart(11) : startup.toFixed(3).padStart(11)}`);
    }
  }
}
server.close();
