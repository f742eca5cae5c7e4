// The page in Chromium: zip mode from file://, and the folder mode, with
// the origin-private file system standing in for a picked folder, from a
// static server of our own.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import * as t from './browser.mjs';
import { browserProcesses, largestGrowth, resetPeaks } from './memory.mjs';
import { question, sampleRows, unpacked, zipCases } from './cases.mjs';

zipCases('chromium');

// Empties the origin-private folder "out", puts the files in it, and has the
// page extract into it.
async function folderWith(page, files) {
  await page.evaluate(async (files) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry('out', { recursive: true }).catch(() => {});
    const out = await root.getDirectoryHandle('out', { create: true });
    for (const [name, text] of Object.entries(files)) {
      const w = await (await out.getFileHandle(name, { create: true })).createWritable();
      await w.write(text);
      await w.close();
    }
    window.tolvexPage.useFolder(out);
  }, files);
}

// The folder's files and their bytes (base64).
async function folderFiles(page) {
  const got = await page.evaluate(async () => {
    const out = await (await navigator.storage.getDirectory()).getDirectoryHandle('out');
    const files = {};
    for await (const h of out.values()) {
      const bytes = new Uint8Array(await (await h.getFile()).arrayBuffer());
      let s = '';
      for (const x of bytes) s += String.fromCharCode(x);
      files[h.name] = btoa(s);
    }
    return files;
  });
  return Object.fromEntries(Object.entries(got).sort().map(([n, b]) => [n, Buffer.from(b, 'base64')]));
}

describe('chromium: the page from a static server, folder mode on the origin-private file system', () => {
  let b;
  let p;
  let site;
  before(async () => {
    site = await t.serve();
    b = await t.launch('chromium');
    p = await t.open(b, site.url);
  });
  after(async () => {
    assert.deepEqual(p.errors, []);
    await t.close(b);
    site.server.close();
  });

  it('writes into the folder, asking about the files already there, in any case', async () => {
    const page = p.page;
    await folderWith(page, { 'README.TXT': 'old readme', 'manual.txt': 'old manual' });
    await t.choose(page, path.join(t.sample, 'sample.mox'));
    for (const [n, shown, key] of [[1, 'out/README.TXT', 's'], [2, 'out/MANUAL.TXT', 'n']]) {
      await t.waitAsked(page, n);
      assert.ok((await t.rows(page, (r) => r.includes(question(shown)))).includes(question(shown)), shown);
      await t.press(page, key);
    }
    await t.waitState(page, 'ended');
    assert.equal(await t.statusText(page), 'Status 0: every entry processed.');
    const shown = await t.rows(page, (r) => r.includes('■ Tolvex: 3 file(s) processed.'));
    assert.deepEqual(shown.slice(0, 7), sampleRows('out'));
    assert.ok(shown.includes(unpacked('out/PALETTE.BIN', 17920)));
    assert.ok(shown.includes(`■ Skipped ${'out/MANUAL.TXT'.padStart(30)}    (193 bytes)`));

    const files = await folderFiles(page);
    assert.deepEqual(Object.keys(files), ['PALETTE.BIN', 'README.TXT', 'manual.txt']);
    assert.ok(files['README.TXT'].equals(fs.readFileSync(path.join(t.sample, 'files', 'README.TXT'))));
    assert.ok(files['PALETTE.BIN'].equals(fs.readFileSync(path.join(t.sample, 'files', 'PALETTE.BIN'))));
    assert.equal(files['manual.txt'].toString(), 'old manual');
    assert.deepEqual(await t.linkNames(page), ['sample.log']);
    const log = await t.save(b, page, 'sample.log');
    const linux = t.linuxLog(path.join(t.sample, 'sample.mox'), 'out',
      { existing: { 'README.TXT': 'old readme', 'manual.txt': 'old manual' }, answers: 's', name: 'sample.mox' });
    assert.ok(log.equals(linux.log));
  });

  it('keeps its memory flat on a large pack in folder mode, as it can not in zip mode', async () => {
    const dir = t.scratch();
    const size = 384 << 20;
    const pack = path.join(dir, 'large.mox');
    fs.mkdirSync(path.join(dir, 'plain'));
    const made = spawnSync(process.env.TOLVEX_GENPACK, [pack, path.join(dir, 'plain'), '1', String(size)]);
    assert.equal(made.status, 0, String(made.stderr));
    const page = p.page;
    // The peak over where each process stood, in folder mode, then in zip
    // mode, which holds the file: the measure sees memory that grows. In
    // folder mode the screen's announcing of every progress line to a screen
    // reader (its characters gathered one by one) leaves garbage that the
    // browser collects late: some 100 MiB, none of it kept.
    const growth = {};
    for (const mode of ['folder', 'zip']) {
      if (mode === 'folder') await folderWith(page, {});
      else await page.evaluate(() => window.tolvexPage.useFolder(null));
      const before = resetPeaks(browserProcesses(b.browser.process().pid));
      await t.choose(page, pack);
      await t.waitState(page, 'ended', 120000);
      growth[mode] = largestGrowth(before);
      assert.equal(await t.statusText(page), 'Status 0: every entry processed.');
      console.log(`# ${mode} mode, ${size >> 20} MiB: the largest growth of a browser process's peak memory, ${(growth[mode] / 2 ** 20).toFixed(1)} MiB`);
    }
    assert.ok(growth.folder < 192 << 20, `grew by ${growth.folder} bytes`);
    assert.ok(growth.zip > size * 0.9, `grew by ${growth.zip} bytes`);

    const digest = await page.evaluate(async () => {
      const out = await (await navigator.storage.getDirectory()).getDirectoryHandle('out');
      const f = await (await out.getFileHandle('F00000.BIN')).getFile();
      const h = new Uint8Array(await crypto.subtle.digest('SHA-256', await f.arrayBuffer()));
      return [f.size, [...h].map((x) => x.toString(16).padStart(2, '0')).join('')];
    });
    const plain = fs.readFileSync(path.join(dir, 'plain', 'F00000.BIN'));
    assert.deepEqual(digest, [size, crypto.createHash('sha256').update(plain).digest('hex')]);
    await page.evaluate(async () => (await navigator.storage.getDirectory()).removeEntry('out', { recursive: true }));
    fs.rmSync(dir, { recursive: true, force: true });
  });

  it('never writes over the pack, when it stands in the folder', async () => {
    const page = p.page;
    await folderWith(page, {});
    const pack = fs.readFileSync(t.fixture('self.mox')).toString('base64');
    // The pack chosen from the folder itself, as a person may drop it from
    // there.
    await page.evaluate(async (b64) => {
      const out = await (await navigator.storage.getDirectory()).getDirectoryHandle('out');
      const w = await (await out.getFileHandle('self.mox', { create: true })).createWritable();
      await w.write(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
      await w.close();
      const dt = new DataTransfer();
      dt.items.add(await (await out.getFileHandle('self.mox')).getFile());
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, pack);
    await t.waitAsked(page, 1);
    await t.press(page, 's');
    await t.waitState(page, 'ended');
    assert.equal(await t.statusText(page), 'Status 0: every entry processed.');
    const shown = await t.rows(page, (r) => r.includes('■ Tolvex: 2 file(s) processed.'));
    assert.ok(shown.includes('■ Unable to extract out/SELF.MOX'), shown.join('\n'));
    const files = await folderFiles(page);
    assert.deepEqual(Object.keys(files), ['AFTER.TXT', 'self.mox']);
    assert.equal(files['self.mox'].toString('base64'), pack);
  });

  it('is stopped by its policy from reaching any other address', async () => {
    const blocked = await p.page.evaluate(() => new Promise((resolve) => {
      document.addEventListener('securitypolicyviolation', (e) => resolve(e.effectiveDirective), { once: true });
      fetch(`${location.origin}/elsewhere`).catch(() => {});
    }));
    assert.equal(blocked, 'connect-src');
    assert.deepEqual(p.requests.filter((u) => !u.startsWith('blob:') && !u.startsWith('data:')), [p.page.url()]);
  });
});

