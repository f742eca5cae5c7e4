// The page's cases in zip mode, run in each browser from file://.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import * as t from './browser.mjs';

const sampleFiles = {
  'README.TXT': 'README.TXT',
  'MANUAL.TXT': 'DOCS/MANUAL.TXT',
  'PALETTE.BIN': 'PALETTE.BIN',
};
const sampleBytes = (name) => fs.readFileSync(path.join(t.sample, 'files', sampleFiles[name]));

export const unpacked = (shown, bytes) => `■ UnPacked ${shown.padStart(30)}    (${bytes} bytes)`;
export const question = (shown) => `¡El fichero ${shown} ya existe! ¿Desea sobreescribirlo? (s/n)`;

// The rows a terminal shows for the sample pack, up to its totals line.
export const sampleRows = (dest) => [
  ' Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers',
  '',
  'Sample pack for Tolvex',
  '■ three files: a text, a manual and a palette',
  '¡Hola! ¿Listo?',
  '■ File packed by mkpack 1.0',
  `■ Extracting to ${dest}/`,
];

// The zip the page saved, its entries' names and data.
async function savedZip(b, page, name) {
  const bytes = await t.save(b, page, name);
  const where = path.join(b.downloads, name);
  assert.equal(t.unzipTests(where), '');
  const entries = t.readZip(bytes);
  for (const e of entries) {
    assert.equal(e.method, 0, `${e.name} is stored`);
    assert.equal(e.flags & 0x0800, 0x0800, `${e.name} has the UTF-8 flag`);
  }
  return entries;
}

async function ended(page) {
  await t.waitState(page, 'ended');
  return t.statusText(page);
}

// One pack through the file input, ended; the status text.
async function runToEnd(page, pack) {
  await t.choose(page, pack);
  return ended(page);
}

export function zipCases(kind) {
  describe(`${kind}: the page from file://, zip mode`, () => {
    let b;
    let p;
    before(async () => {
      b = await t.launch(kind);
      p = await t.open(b);
    });
    after(async () => {
      assert.deepEqual(p.errors, []);
      await t.close(b);
    });

    it('extracts the sample pack dropped onto it: the screen, the zip, each file, the log', async () => {
      const page = p.page;
      assert.equal(await t.state(page), 'idle');
      await t.drop(page, path.join(t.sample, 'sample.mox'));
      assert.equal(await ended(page), 'Status 0: every entry processed.');
      const want = [
        ...sampleRows('sample'),
        unpacked('sample/README.TXT', 182),
        unpacked('sample/MANUAL.TXT', 193),
        unpacked('sample/PALETTE.BIN', 17920),
        '■ Tolvex: 3 file(s) processed.',
      ];
      const shown = await t.rows(page, (r) => r[want.length - 1] === want.at(-1));
      assert.deepEqual(shown.slice(0, want.length), want);
      assert.equal(shown.length, 25);
      assert.deepEqual(await t.linkNames(page),
        ['sample.zip', 'README.TXT', 'MANUAL.TXT', 'PALETTE.BIN', 'sample.log']);

      const entries = await savedZip(b, page, 'sample.zip');
      assert.deepEqual(entries.map((e) => e.name), ['README.TXT', 'MANUAL.TXT', 'PALETTE.BIN']);
      for (const e of entries) assert.ok(e.data.equals(sampleBytes(e.name)), e.name);
      assert.ok((await t.save(b, page, 'PALETTE.BIN')).equals(sampleBytes('PALETTE.BIN')));
      const log = await t.save(b, page, 'sample.log');
      assert.ok(log.equals(t.linuxLog(path.join(t.sample, 'sample.mox'), 'sample').log));
    });

    it('makes no request but for the page itself and its own blob: and data: addresses', async () => {
      const own = t.fileUrl();
      const others = p.requests.filter((u) => u !== own && !u.startsWith('blob:') && !u.startsWith('data:'));
      assert.deepEqual(others, []);
      const csp = await p.page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
      assert.match(csp, /default-src 'none'/);
    });

    it('asks about a second file of one name: keys that do not answer, then S, without echo', async () => {
      const page = p.page;
      await t.choose(page, t.fixture('twice.mox'));
      await t.waitState(page, 'question');
      for (const [key, mods] of [['x'], ['Enter'], ['F1'], ['ArrowLeft'], ['s', ['Control']], ['n', ['Alt']]])
        await t.press(page, key, mods);
      await t.sleep(300);
      assert.equal(await t.state(page), 'question');
      await t.press(page, 'S', ['Shift']);
      assert.equal(await ended(page), 'Status 0: every entry processed.');
      const ask = question('twice/TWICE.TXT');
      const shown = await t.rows(page, (r) => r.includes('■ Tolvex: 2 file(s) processed.'));
      assert.ok(shown.includes(ask), shown.join('\n'));  // no "s" after it
      const entries = await savedZip(b, page, 'twice.zip');
      assert.deepEqual(entries.map((e) => [e.name, e.data.toString()]), [['TWICE.TXT', 'second\r\n']]);
      const log = await t.save(b, page, 'twice.log');
      assert.ok(log.equals(t.linuxLog(t.fixture('twice.mox'), 'twice', { answers: 's' }).log));
    });

    it('takes the answer from the S and N buttons, another pack after another', async () => {
      const page = p.page;
      for (const [button, kept] of [['#answer-s', 'second\r\n'], ['#answer-n', 'first\r\n']]) {
        await t.choose(page, t.fixture('twice.mox'));
        await t.waitState(page, 'question');
        await page.click(button);
        assert.equal(await ended(page), 'Status 0: every entry processed.');
        const entries = await savedZip(b, page, 'twice.zip');
        assert.deepEqual(entries.map((e) => e.data.toString()), [kept], button);
      }
    });

    it('gives a run up at its question when another pack is chosen', async () => {
      const page = p.page;
      await t.choose(page, t.fixture('twice.mox'));
      await t.waitAsked(page, 1);
      assert.equal(await runToEnd(page, path.join(t.sample, 'sample.mox')), 'Status 0: every entry processed.');
      assert.equal(await page.$eval('#answer-s', (e) => e.disabled), true);
      const shown = await t.rows(page, (r) => r.includes('■ Tolvex: 3 file(s) processed.'));
      assert.deepEqual(shown.slice(0, 7), sampleRows('sample'));
      assert.deepEqual(await t.linkNames(page),
        ['sample.zip', 'README.TXT', 'MANUAL.TXT', 'PALETTE.BIN', 'sample.log']);
    });

    it('never takes keys typed before the question as its answer', async () => {
      const page = p.page;
      await t.press(page, 's');  // between two runs
      await t.choose(page, t.fixture('early.mox'));
      await t.waitState(page, 'running');
      // Each key typed in the same step as the look at the state, so that it
      // surely comes before the question.
      let early = 0;
      while (await page.evaluate(() => {
        if (document.body.dataset.state !== 'running') return false;
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', bubbles: true }));
        return true;
      })) early++;
      assert.ok(early > 0, 'keys were typed while the first entry was written');
      await t.waitAsked(page, 1);
      await t.sleep(300);
      assert.equal(await t.state(page), 'question');
      await t.press(page, 'n');
      assert.equal(await ended(page), 'Status 0: every entry processed.');
      const [big] = await savedZip(b, page, 'early.zip');
      assert.equal(big.data.length, 64 << 20);  // the first entry's, kept
    });

    it('gives the screen every progress line of an entry of several blocks', async () => {
      const page = p.page;
      // What the page's screen is given, kept as it comes.
      await page.evaluate(() => {
        window.screenGot = '';
        window.screenWrite = term.write;
        term.write = (data, done) => {
          window.screenGot += data;
          return window.screenWrite.call(term, data, done);
        };
      });
      assert.equal(await runToEnd(page, t.fixture('blocks.mox')), 'Status 0: every entry processed.');
      const got = await page.evaluate(() => {
        term.write = window.screenWrite;
        return window.screenGot;
      });
      const counts = [...got.matchAll(/■ UnPacking blocks\/BLOCKS\.BIN \.\.\. (\d+)\r/g)].map((m) => m[1]);
      assert.deepEqual(counts, ['16000', '32000', '48000', '64000', '80000', '80001']);
      const shown = await t.rows(page, (r) => r.includes('■ Tolvex: 1 file(s) processed.'));
      assert.ok(shown.includes(unpacked('blocks/BLOCKS.BIN', 80001)), shown.join('\n'));
    });

    it('shows "not a pack" for a file that is not one', async () => {
      const page = p.page;
      assert.equal(await runToEnd(page, t.fixture('notapack.mox')), 'Status 6: not a pack.');
      assert.deepEqual(await t.linkNames(page), ['notapack.log']);
      const shown = await t.rows(page, (r) => r.includes('■ Unknown pack format'));
      assert.deepEqual(shown.slice(0, 4),
        [' Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers', '', '■ Unknown pack format', '']);
      const log = await t.save(b, page, 'notapack.log');
      assert.ok(log.equals(t.linuxLog(t.fixture('notapack.mox'), 'notapack').log));
    });

    it('gives what a truncated pack holds, with status 3', async () => {
      const page = p.page;
      assert.equal(await runToEnd(page, t.fixture('truncated.mox')), 'Status 3: the pack ended early.');
      const entries = await savedZip(b, page, 'truncated.zip');
      assert.deepEqual(entries.map((e) => [e.name, e.data.toString()]),
        [['WHOLE.TXT', 'all of it'], ['CUT.BIN', 'c'.repeat(4000)]]);
      const log = await t.save(b, page, 'truncated.log');
      const linux = t.linuxLog(t.fixture('truncated.mox'), 'truncated');
      assert.equal(linux.status, 3);
      assert.ok(log.equals(linux.log));
    });

    it('names each file as any system can have it, and shows the names as stored', async () => {
      const page = p.page;
      // The last entry, "..", can't be created: its data ends the run.
      assert.equal(await runToEnd(page, t.fixture('names.mox')), 'Status 5: a file could not be written.');
      const entries = await savedZip(b, page, 'names.zip');
      assert.deepEqual(entries.map((e) => [e.name, e.data.toString()]), [
        ['AÑO.TXT', 'ano'], ['AUX_.TXT', 'aux'], ['con_', 'con'], ['WHAT_.TXT', 'what'],
        ['_A_B___.TXT', 'forbidden'], ['DOTS', 'dots'], ['README.TXT', 'drive'],
        ['INNER.TXT', 'inner'], ['☺SMILE█.TXT', 'smile'],
      ]);
      const shown = await t.rows(page, (r) => r.includes("■ Error writing file 'names/..'"));
      for (const row of [unpacked('names/AÑO.TXT', 3), unpacked('names/AUX.TXT', 3),
                         unpacked('names/WHAT?.TXT', 4), unpacked('names/☺SMILE█.TXT', 5),
                         '■ Unable to extract names/..'])
        assert.ok(shown.includes(row), `${row}\n${shown.join('\n')}`);
      const log = await t.save(b, page, 'names.log');
      assert.ok(log.equals(t.linuxLog(t.fixture('names.mox'), 'names').log));
    });

    it('draws the control bytes of names as glyphs, and logs every byte as the Linux program does', async () => {
      const page = p.page;
      assert.equal(await runToEnd(page, t.fixture('controls.mox')), 'Status 0: every entry processed.');
      const entries = await savedZip(b, page, 'controls.zip');
      assert.deepEqual(entries.map((e) => [e.name, e.data.toString()]), [['BS◘LF◙.TXT', 'ctl']]);
      const shown = await t.rows(page, (r) => r.includes('■ Tolvex:'));
      for (const row of [unpacked('controls/BS◘LF◙.TXT', 3), "■ Bad filename 'BAD◙NAME'; skipping file..."])
        assert.ok(shown.includes(row), `${row}\n${shown.join('\n')}`);
      const log = await t.save(b, page, 'controls.log');
      const linux = t.linuxLog(t.fixture('controls.mox'), 'controls').log;
      assert.ok(linux.includes(Buffer.from('NUL\0here\r\n', 'latin1')));
      assert.ok(linux.includes(Buffer.from("BAD\r\nNAME'", 'latin1')));
      assert.ok(log.equals(linux), `${log.toString('latin1')}\n${linux.toString('latin1')}`);
    });

    it('takes names that differ only in case for one name', async () => {
      const page = p.page;
      await t.choose(page, t.fixture('case.mox'));
      for (const [n, shown, key] of [[1, 'case/READ.ME', 's'], [2, 'case/read.me', 'n']]) {
        await t.waitAsked(page, n);
        assert.ok((await t.rows(page, (r) => r.includes(question(shown)))).includes(question(shown)), shown);
        await t.press(page, key);
      }
      assert.equal(await ended(page), 'Status 0: every entry processed.');
      const entries = await savedZip(b, page, 'case.zip');
      assert.deepEqual(entries.map((e) => [e.name, e.data.toString()]), [['Read.Me', 'two']]);
    });
  });
}
