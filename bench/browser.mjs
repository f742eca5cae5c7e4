// The web edition beside the native program, in one run: one pack of one
// entry extracted by the Linux program, by the page in headless Chromium
// into the origin-private file system (standing in for a picked folder),
// and by the page into its zip. Runs alternate; medians, MiB/s, the ratio
// to the native program, and the largest growth of a browser process's
// peak memory.
//   node bench/browser.mjs PAGE TOLVEX GENPACK SCRATCH_DIR SIZE_MIB RUNS
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import * as t from '../web/tests/browser.mjs';
import { browserProcesses, largestGrowth, resetPeaks } from '../web/tests/memory.mjs';

const [page, tolvex, genpack, scratchDir, sizeMib, runsArg] = process.argv.slice(2);
if (!runsArg) {
  console.error('usage: node bench/browser.mjs PAGE TOLVEX GENPACK SCRATCH_DIR SIZE_MIB RUNS');
  process.exit(2);
}
const size = Number(sizeMib) * 2 ** 20;
const runs = Number(runsArg);
const dir = fs.mkdtempSync(path.join(scratchDir, 'tolvex-browser-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

const pack = path.join(dir, 'W1.mox');
fs.mkdirSync(path.join(dir, 'plain'));
const made = spawnSync(genpack, [pack, path.join(dir, 'plain'), '1', String(size)]);
if (made.status !== 0) throw new Error(`genpack failed: ${made.stderr}`);
const plainSize = fs.statSync(path.join(dir, 'plain', 'F00000.BIN')).size;

function native() {
  const out = path.join(dir, 'out');
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out);
  const start = process.hrtime.bigint();
  const r = spawnSync(tolvex, [pack, out], { stdio: ['ignore', 'ignore', 'ignore'] });
  const s = Number(process.hrtime.bigint() - start) / 1e9;
  if (r.status !== 0 || fs.statSync(path.join(out, 'F00000.BIN')).size !== plainSize)
    throw new Error(`tolvex failed (${r.status})`);
  return { s, grew: 0 };
}

// The Chromium profile, and with it the origin-private file system, on the
// same file system as the native program's output.
process.env.TMPDIR = dir;
const site = await t.serve(page);
const b = await t.launch('chromium');
const p = await t.open(b, site.url);

async function inBrowser(mode) {
  await p.page.evaluate(async (mode) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry('out', { recursive: true }).catch(() => {});
    window.tolvexPage.useFolder(mode === 'folder' ? await root.getDirectoryHandle('out', { create: true }) : null);
  }, mode);
  const before = resetPeaks(browserProcesses(b.browser.process().pid));
  await t.choose(p.page, pack);
  await t.waitState(p.page, 'ended', 600000);
  // From the pack chosen to the end shown, by the page's own clock.
  const s = Number(await p.page.evaluate(() => document.body.dataset.seconds));
  const grew = largestGrowth(before);
  const status = await t.statusText(p.page);
  if (status !== 'Status 0: every entry processed.') throw new Error(`${mode}: ${status}`);
  const got = await p.page.evaluate(async (mode) => {
    if (mode === 'zip') return [...document.querySelectorAll('#links a')].map((a) => a.textContent);
    const out = await (await navigator.storage.getDirectory()).getDirectoryHandle('out');
    return (await (await out.getFileHandle('F00000.BIN')).getFile()).size;
  }, mode);
  if (mode === 'folder' && got !== plainSize) throw new Error(`folder mode wrote ${got} bytes`);
  return { s, grew };
}

const tools = { native: () => native(), 'chromium-folder': () => inBrowser('folder'), 'chromium-zip': () => inBrowser('zip') };
const times = {};
const grew = {};
for (let r = 0; r < runs; r++) {
  for (const [name, run] of Object.entries(tools)) {
    const m = await run();
    (times[name] ??= []).push(m.s);
    grew[name] = Math.max(grew[name] ?? 0, m.grew);
  }
}
const version = await b.browser.version();
await t.close(b);
site.server.close();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const base = median(times.native);
console.log(`browser: one entry of ${sizeMib} MiB, ${runs} runs each, medians (${version}, headless)`);
console.log(`${'tool'.padEnd(16)} ${'median s'.padStart(9)} ${'MiB/s'.padStart(8)} ${'of native'.padStart(10)} ${'peak +MiB'.padStart(10)}   runs (s)`);
for (const [name, xs] of Object.entries(times)) {
  const m = median(xs);
  console.log(`${name.padEnd(16)} ${m.toFixed(3).padStart(9)} ${(size / 2 ** 20 / m).toFixed(0).padStart(8)} ` +
    `${(base / m).toFixed(2).padStart(9)}x ${name === 'native' ? '         -' : (grew[name] / 2 ** 20).toFixed(0).padStart(10)}   ` +
    xs.map((x) => x.toFixed(3)).join(' '));
}
