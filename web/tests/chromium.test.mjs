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

// Every node of the accessibility tree a screen reader is given, as
// [role, name].
async function heardNodes(page) {
  const nodes = [];
  const walk = (n) => {
    nodes.push([n.role, n.name ?? '']);
    for (const c of n.children ?? []) walk(c);
  };
  walk(await page.accessibility.snapshot());
  return nodes;
}

describe('chromium: the accessibility tree', () => {
  let b;
  before(async () => {
    b = await t.launch('chromium');
  });
  after(async () => {
    await t.close(b);
  });

  it('names each control once, for what it does, and has no text box of the screen', async () => {
    const { page } = await t.open(b);
    const controls = async () => (await heardNodes(page)).filter(([role]) => ['button', 'link', 'textbox'].includes(role));
    assert.deepEqual(await controls(), [['button', 'Choose a pack…'], ['button', 'Folder…']]);
    const all = await heardNodes(page);
    assert.equal(all.filter(([, name]) => name.includes('Choose a pack…')).length, 1);
    assert.ok(all.some(([role, name]) => role === 'region' && name === 'Screen'));

    await t.choose(page, t.fixture('twice.mox'));
    await t.waitState(page, 'question');
    assert.deepEqual(await controls(),
      [['button', 'Choose a pack…'], ['button', 'Folder…'], ['button', 'Replace (S)'], ['button', 'Keep (N)']]);
    await t.press(page, 'n');
    await t.waitState(page, 'ended');
    assert.deepEqual((await controls()).slice(2), [['link', 'twice.zip'], ['link', 'TWICE.TXT'], ['link', 'twice.log']]);
    // Each line of the transcript is in the tree once, in the log region,
    // and the end once, in the status region.
    const tree = await heardNodes(page);
    assert.ok(tree.some(([role, name]) => role === 'log' && name === 'What the program wrote'));
    const lines = await t.transcript(page);
    assert.ok(lines.length > 5, lines.join('\n'));
    // (A name in the tree has its runs of blanks as one.)
    for (const line of [...lines.map((l) => l.replace(/^\[es\] /, '').replace(/ +/g, ' ')), '1 file extracted into the zip below.'])
      assert.equal(tree.filter(([, name]) => name === line).length, 1, line);
  });

  it('asks, ends and keeps its transcript in a browser that cannot inflate the screen\'s script', async () => {
    const { page, errors } = await t.open(b, t.fileUrl(), { beforeLoad: () => delete window.DecompressionStream });
    await t.choose(page, t.fixture('twice.mox'));
    await t.waitState(page, 'question');
    await t.press(page, 'n');
    await t.waitState(page, 'ended');
    assert.equal(await t.statusText(page), '1 file extracted into the zip below. (0)');
    assert.equal((await t.transcript(page)).at(-1), '■ Tolvex: 2 file(s) processed.');
    assert.equal(await page.$('#screen .xterm'), null);
    assert.deepEqual(errors, []);
  });
});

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
    assert.equal(await t.statusText(page), '2 files extracted into the folder out. (0)');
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
    assert.equal(await page.evaluate(() => document.activeElement.download), 'sample.log');
    const log = await t.save(b, page, 'sample.log');
    const linux = t.linuxLog(path.join(t.sample, 'sample.mox'), 'out',
      { existing: { 'README.TXT': 'old readme', 'manual.txt': 'old manual' }, answers: 's', name: 'sample.mox' });
    assert.ok(log.equals(linux.log));
  });

  it('is ready only once it can build a zip on the disk: a pack given before then waits, and is built there', async () => {
    const page = await b.browser.newPage();
    // Larger than the zip the page builds in memory (4 MiB).
    const dir = t.scratch();
    fs.mkdirSync(path.join(dir, 'plain'));
    const made = spawnSync(process.env.TOLVEX_GENPACK, [path.join(dir, 'nine.mox'), path.join(dir, 'plain'), '1', String(9 << 20)]);
    assert.equal(made.status, 0, String(made.stderr));
    const pack = fs.readFileSync(path.join(dir, 'nine.mox')).toString('base64');
    // As a share or a launch does: the pack given as soon as the page's
    // script has run; and what the page says of the zip when it says it is
    // ready.
    await page.evaluateOnNewDocument((b64) => {
      document.addEventListener('DOMContentLoaded', () => {
        new MutationObserver(() => {
          if (document.body.dataset.ready !== undefined && window.whereWhenReady === undefined)
            window.whereWhenReady = document.getElementById('where').textContent;
        }).observe(document.body, { attributes: true });
        window.givenEarly = document.body.dataset.ready === undefined;
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        window.tolvexPage.run(new File([bytes], 'nine.mox'));
      });
    }, pack);
    await page.goto(site.url);
    await t.waitState(page, 'ended');
    assert.equal(await t.statusText(page), '1 file extracted into the zip below. (0)');
    assert.deepEqual(await page.evaluate(() => [window.givenEarly, document.body.dataset.zip]), [true, 'disk']);
    assert.match(await page.evaluate(() => window.whereWhenReady), /zip, built on this device's disk/);
    // A small pack's zip is made in memory, and is whole.
    await t.choose(page, path.join(t.sample, 'sample.mox'));
    await t.waitState(page, 'ended');
    assert.equal(await page.evaluate(() => document.body.dataset.zip), 'memory');
    const zip = await t.save(b, page, 'sample.zip');
    assert.deepEqual(t.readZip(zip).map((e) => e.name).sort(), ['MANUAL.TXT', 'PALETTE.BIN', 'README.TXT']);
    // A file made again after the zip went from memory to the disk: the
    // first one's bytes, written before, are left out.
    await t.choose(page, t.fixture('twicelarge.mox'));
    await t.waitState(page, 'question');
    await page.click('#answer-s');
    await t.waitState(page, 'ended');
    assert.equal(await page.evaluate(() => document.body.dataset.zip), 'disk');
    const twice = await t.save(b, page, 'twicelarge.zip', 30000);
    assert.deepEqual(t.readZip(twice).map((e) => [e.name, e.data.length]), [['TWICE.BIN', 8], ['FILL.BIN', 2 << 20]]);
    await page.close();
  });

  it('keeps its memory flat on a pack of 1.5 GiB, in folder mode and in zip mode, the zip saved too', async () => {
    const dir = t.scratch();
    const size = 1536 << 20;
    const pack = path.join(dir, 'large.mox');
    fs.mkdirSync(path.join(dir, 'plain'));
    const made = spawnSync(process.env.TOLVEX_GENPACK, [pack, path.join(dir, 'plain'), '1', String(size)]);
    assert.equal(made.status, 0, String(made.stderr));
    const plainBytes = fs.readFileSync(path.join(dir, 'plain', 'F00000.BIN'));
    const sha = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
    const plain = sha(plainBytes);
    const tail = sha(plainBytes.subarray(size - (64 << 20)));
    fs.rmSync(path.join(dir, 'plain'), { recursive: true });
    const page = p.page;
    // The peak over where each process stood: the measure sees memory that
    // grows. Zip mode stages the zip in the origin-private file system, as
    // the page served over http has it. The screen's announcing of every
    // progress line to a screen reader (its characters gathered one by one)
    // leaves garbage that the browser collects late, none of it kept.
    const growth = {};
    const measured = async (what, work) => {
      const before = resetPeaks(browserProcesses(b.browser.process().pid));
      await work();
      growth[what] = largestGrowth(before);
      console.log(`# ${what}, ${size >> 20} MiB: the largest growth of a browser process's peak memory, ${(growth[what] / 2 ** 20).toFixed(1)} MiB`);
    };
    for (const mode of ['folder', 'zip']) {
      if (mode === 'folder') await folderWith(page, {});
      else await page.evaluate(() => window.tolvexPage.useFolder(null));
      await measured(`${mode} mode`, async () => {
        await t.choose(page, pack);
        await t.waitState(page, 'ended', 300000);
      });
      assert.equal(await t.statusText(page), `1 file extracted into the ${mode === 'folder' ? 'folder out' : 'zip below'}. (0)`);
      if (mode === 'zip') assert.equal(await page.evaluate(() => document.body.dataset.zip), 'disk');
    }
    assert.match(await page.$eval('#where', (e) => e.textContent), /zip, built on this device's disk/);
    await measured('saving the zip', async () => {
      await t.save(b, page, 'large.zip', 120000);
    });
    for (const [what, grew] of Object.entries(growth)) assert.ok(grew < 96 << 20, `${what}: grew by ${grew} bytes`);

    const zip = path.join(b.downloads, 'large.zip');
    assert.equal(t.unzipTests(zip), '');
    const u = spawnSync('sh', ['-c', 'unzip -p "$1" F00000.BIN | sha256sum', 'sh', zip], { encoding: 'utf8' });
    assert.equal(u.stdout.split(' ')[0], plain);
    fs.rmSync(zip);
    // The folder's file: its size, and its last 64 MiB.
    const digest = await page.evaluate(async () => {
      const out = await (await navigator.storage.getDirectory()).getDirectoryHandle('out');
      const f = await (await out.getFileHandle('F00000.BIN')).getFile();
      const last = await f.slice(f.size - (64 << 20)).arrayBuffer();
      const h = new Uint8Array(await crypto.subtle.digest('SHA-256', last));
      return [f.size, [...h].map((x) => x.toString(16).padStart(2, '0')).join('')];
    });
    assert.deepEqual(digest, [size, tail]);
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
    assert.equal(await t.statusText(page), '1 file extracted into the folder out. (0)');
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

