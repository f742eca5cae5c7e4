// The page's cases in zip mode, run in each browser from file://.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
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

// A pack of COUNT files of SIZE bytes, made by the benchmark's generator
// in a scratch folder of its own: [the folder, the pack].
function generated(name, count, size) {
  const dir = t.scratch();
  const pack = path.join(dir, name);
  fs.mkdirSync(path.join(dir, 'plain'));
  const made = spawnSync(process.env.TOLVEX_GENPACK, [pack, path.join(dir, 'plain'), String(count), String(size)]);
  assert.equal(made.status, 0, String(made.stderr));
  fs.rmSync(path.join(dir, 'plain'), { recursive: true });
  return [dir, pack];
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

    it('shows where to drop a pack before the first run, the advice beside the choice, and no S or N', async () => {
      const page = p.page;
      const first = await page.evaluate(() => {
        const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
        return { hint: shown('hint') && document.getElementById('hint').textContent, answer: shown('answer'),
                 where: document.getElementById('where').textContent };
      });
      assert.deepEqual(first.hint, 'Drop a pack here, or choose one above.');
      assert.equal(first.answer, false);
      // Held in memory from file:// where the browser gives it no file
      // system of its own (Chromium), else staged on the disk (Firefox).
      assert.match(first.where, kind === 'chromium' ? /held in memory .* over 500 MB, choose Folder… first/ : /built on this device's disk/);
    });

    // Before anything is saved: Firefox, headless, presses no button from
    // the keyboard once a download has begun.
    it('is used by the keyboard alone: Tab reaches every control in order, and nothing holds it', async () => {
      const page = p.page;
      const tabs = async (n) => {
        // From the top: a click on the heading starts Tab there.
        await page.click('h1');
        const got = [];
        for (let i = 0; i < n; i++) {
          await t.press(page, 'Tab');
          got.push(await page.evaluate(() => {
            const e = document.activeElement;
            return e === document.body || e === null ? 'body' : e.id || e.getAttribute('download') || e.tagName;
          }));
        }
        return got;
      };
      const controls = kind === 'chromium' ? ['choose', 'folder'] : ['choose'];
      await t.choose(page, t.fixture('twice.mox'));
      await t.waitState(page, 'question');
      assert.deepEqual(await tabs(controls.length + 2), [...controls, 'answer-s', 'answer-n']);
      // Enter presses the button with the focus.
      await page.focus('#answer-s');
      await t.press(page, 'Enter');
      assert.equal(await ended(page), '1 file extracted into the zip below. (0)');
      assert.deepEqual(await tabs(controls.length + 3), [...controls, 'twice.zip', 'TWICE.TXT', 'twice.log']);
    });

    // Also before anything is saved.
    it('takes the focus from an answer to the next question\'s button, and at the end to the zip', async () => {
      const page = p.page;
      const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.getAttribute('download'));
      await t.choose(page, t.fixture('case.mox'));
      await t.waitAsked(page, 1);
      await page.focus('#answer-n');
      await t.press(page, 'Enter');
      await t.waitAsked(page, 2);
      assert.equal(await focused(), 'answer-s');
      await t.press(page, 'Enter');
      assert.equal(await ended(page), '1 file extracted into the zip below. (0)');
      assert.equal(await focused(), 'case.zip');
    });

    it('extracts the sample pack dropped onto it: the screen, the zip, each file, the log', async () => {
      const page = p.page;
      await t.drop(page, path.join(t.sample, 'sample.mox'));
      assert.equal(await ended(page), '3 files extracted into the zip below. (0)');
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
      assert.equal(await page.$eval('#hint', (e) => getComputedStyle(e).display), 'none');
    });

    // The log region says each line as it comes and keeps them all: more
    // lines at once than a screen holds, said in full.
    it('keeps in its log region the whole transcript, the question in Spanish, and the end for the status region', async () => {
      const page = p.page;
      const comment = Array.from({ length: 10 }, (_, i) => `Comment line ${i + 1}`);
      const cases = [
        ['twice', async () => {
          await t.waitState(page, 'question');
          await page.waitForFunction(() => document.getElementById('transcript').textContent.includes('¿Desea'));
          await t.press(page, 'n');
        }, [
          '■ File packed by TESTER',
          '■ Extracting to twice/',
          unpacked('twice/TWICE.TXT', 7),
          `[es] ${question('twice/TWICE.TXT')}`,
          `■ Skipped ${'twice/TWICE.TXT'.padStart(30)}    (8 bytes)`,
          '■ Tolvex: 2 file(s) processed.',
        ]],
        ['comment', async () => {}, [
          ...comment,
          '■ File packed by TESTER',
          '■ Extracting to comment/',
          unpacked('comment/ONE.TXT', 1),
          unpacked('comment/TWO.TXT', 2),
          '■ Tolvex: 2 file(s) processed.',
        ]],
      ];
      for (const [name, meanwhile, lines] of cases) {
        await t.choose(page, t.fixture(`${name}.mox`));
        await meanwhile();
        assert.match(await ended(page), /^1 file|^2 files/);
        assert.deepEqual(await t.transcript(page),
          ['Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers', ...lines].map((x) => x.trim()), name);
      }
      // The end is in the status region, not in the log.
      assert.deepEqual(await page.evaluate(() => [document.getElementById('end').getAttribute('role'),
        document.getElementById('transcript').getAttribute('role')]), ['status', 'log']);
      // The terminal has no live region of its own, which would read every
      // character, its rows are hidden from a screen reader, which has the
      // transcript, and its input box is out of the way.
      assert.deepEqual(await page.evaluate(() => [
        document.querySelectorAll('#screen [aria-live]').length,
        document.getElementById('screen').getAttribute('aria-hidden'),
        document.querySelector('#screen textarea').inert,
      ]), [0, 'true', true]);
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
      assert.equal(await ended(page), '1 file extracted into the zip below. (0)');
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
        assert.equal(await ended(page), '1 file extracted into the zip below. (0)');
        const entries = await savedZip(b, page, 'twice.zip');
        assert.deepEqual(entries.map((e) => e.data.toString()), [kept], button);
        // The file's own link, whose bytes came to the page as the run went:
        // the file kept, never the one made first and replaced.
        assert.deepEqual(await t.linkNames(page), ['twice.zip', 'TWICE.TXT', 'twice.log'], button);
        assert.equal((await t.save(b, page, 'TWICE.TXT')).toString(), kept, button);
      }
    });

    it('gives a run up at its question when another pack is chosen', async () => {
      const page = p.page;
      await t.choose(page, t.fixture('twice.mox'));
      await t.waitAsked(page, 1);
      assert.equal(await runToEnd(page, path.join(t.sample, 'sample.mox')), '3 files extracted into the zip below. (0)');
      assert.equal(await page.$eval('#answer', (e) => e.hidden), true);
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
      assert.equal(await ended(page), '1 file extracted into the zip below. (0)');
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
      assert.equal(await runToEnd(page, t.fixture('blocks.mox')), '1 file extracted into the zip below. (0)');
      const got = await page.evaluate(() => {
        term.write = window.screenWrite;
        return window.screenGot;
      });
      const counts = [...got.matchAll(/■ UnPacking blocks\/BLOCKS\.BIN \.\.\. (\d+)\r/g)].map((m) => m[1]);
      assert.deepEqual(counts, ['16000', '32000', '48000', '64000', '80000', '80001']);
      const shown = await t.rows(page, (r) => r.includes('■ Tolvex: 1 file(s) processed.'));
      assert.ok(shown.includes(unpacked('blocks/BLOCKS.BIN', 80001)), shown.join('\n'));
    });

    // The screen's scroll area follows its lines a frame later, not at each
    // line: it must still reach the first line and end at the last.
    it('scrolls back over every line of a run longer than the screen, its scroll bar at the end', async () => {
      const page = p.page;
      const [dir, pack] = generated('sixty.mox', 60, 10);
      await page.waitForFunction(() => typeof term !== 'undefined' && term !== null);
      assert.equal(await runToEnd(page, pack), '60 files extracted into the zip below. (0)');
      const shown = await t.rows(page, (r) => r.includes('■ Tolvex: 60 file(s) processed.'));
      assert.ok(shown.includes(unpacked('sixty/F00059.BIN', 10)), shown.join('\n'));
      // Its scroll bar's slider, a frame later, ends where the bar does.
      await t.sleep(100);
      const bar = await page.evaluate(() => {
        const slider = document.querySelector('#screen .scrollbar.vertical .slider');
        return { bottom: slider.offsetTop + slider.offsetHeight, height: slider.parentElement.clientHeight, slider: slider.offsetHeight };
      });
      assert.ok(Math.abs(bar.bottom - bar.height) <= 1 && bar.slider < bar.height / 2, JSON.stringify(bar));
      await page.evaluate(() => term.scrollToTop());
      const top = await t.rows(page, (r) => r[0].startsWith(' Tolvex, DOS version'));
      assert.equal(top[0], sampleRows('')[0]);
      await page.evaluate(() => term.scrollToBottom());
      assert.deepEqual(await t.rows(page, (r) => r.includes('■ Tolvex: 60 file(s) processed.')), shown);
      fs.rmSync(dir, { recursive: true, force: true });
    });

    // Of a batch of more lines than the screen keeps, the first are left
    // out: what it shows then, its scrollback and its cursor must be what
    // the whole batch gives.
    it('draws a batch of more lines than it keeps as the whole batch would be drawn', async () => {
      const page = p.page;
      await page.waitForFunction(() => typeof term !== 'undefined' && term !== null);
      const got = await page.evaluate(() => new Promise((resolve) => {
        let text = '';
        for (let i = 0; i < 1500; i++) {
          text += `■ UnPacking F${i} ... 16000\r■ UnPacked F${i}${i % 7 === 0 ? '\tx\by' : ''}${i % 500 === 0 ? '\x07' : ''}\r\n`;
          if (i % 3 === 0) text += `direct ${i}\n`; // down in the same column
          if (i % 11 === 0) text += `${'x'.repeat(100)}\r\n`; // two rows
        }
        // Lines fed alone each go on in the column the last one left, just
        // as many lines before the end as the screen keeps.
        text += 'd\n'.repeat(10);
        for (let i = 0; i < 1020; i++) text += `line ${i}\r\n`;
        text += 'the end, unended';
        const given = [];
        const write = term.write;
        term.write = (data, done) => {
          given.push(data.length);
          return write.call(term, data, done);
        };
        let bells = 0;
        const heard = term.onBell(() => bells++);
        clearScreen();
        draw(text);
        const whole = new Terminal({ cols: 80, rows: 25, scrollback: 1000, convertEol: false });
        const state = (t) => {
          const b = t.buffer.active;
          const lines = [];
          for (let i = 0; i < b.length; i++) lines.push(b.getLine(i).translateToString());
          return { lines, x: b.cursorX, y: b.cursorY, base: b.baseY };
        };
        whole.write(text, () => term.write('', () => {
          term.write = write;
          heard.dispose();
          resolve({ given, length: text.length, page: state(term), whole: state(whole), bells });
        }));
      }));
      assert.ok(got.given[0] < got.length / 2, `${got.given[0]} of ${got.length} written`);
      assert.equal(got.page.lines.length, 1025);
      assert.deepEqual(got.page, got.whole);
      assert.ok(got.bells >= 1);
    });

    it('shows "not a pack" for a file that is not one', async () => {
      const page = p.page;
      assert.equal(await runToEnd(page, t.fixture('notapack.mox')), 'This file is not a pack: nothing was extracted. (6)');
      assert.deepEqual(await t.linkNames(page), ['notapack.log']);
      const shown = await t.rows(page, (r) => r.includes('■ Unknown pack format'));
      assert.deepEqual(shown.slice(0, 4),
        [' Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers', '', '■ Unknown pack format', '']);
      const log = await t.save(b, page, 'notapack.log');
      assert.ok(log.equals(t.linuxLog(t.fixture('notapack.mox'), 'notapack').log));
    });

    it('gives what a truncated pack holds, with status 3', async () => {
      const page = p.page;
      assert.equal(await runToEnd(page, t.fixture('truncated.mox')), 'The pack ends early: 2 files extracted into the zip below, the last one cut short. (3)');
      const entries = await savedZip(b, page, 'truncated.zip');
      assert.deepEqual(entries.map((e) => [e.name, e.data.toString()]),
        [['WHOLE.TXT', 'all of it'], ['CUT.BIN', 'c'.repeat(4000)]]);
      const log = await t.save(b, page, 'truncated.log');
      const linux = t.linuxLog(t.fixture('truncated.mox'), 'truncated');
      assert.equal(linux.status, 3);
      assert.ok(log.equals(linux.log));
    });

    it('logs a name cut at its colon as the Windows program does, where the Linux program keeps the colon', async () => {
      const page = p.page;
      assert.equal(await runToEnd(page, t.fixture('colon.mox')),
        'The pack ends early: 2 files extracted into the zip below, the last one cut short. (3)');
      const log = (await t.save(b, page, 'colon.log')).toString('latin1');
      const linux = t.linuxLog(t.fixture('colon.mox'), 'colon').log.toString('latin1');
      // The Windows program's line is "colon\CUT.BIN has 4000 of 5000 bytes".
      assert.ok(linux.includes('colon/D:CUT.BIN has 4000 of 5000 bytes'), linux);
      assert.equal(log, linux.replace('colon/D:CUT.BIN', 'colon/CUT.BIN'));
    });

    it('names each file as any system can have it, and names it so in the messages', async () => {
      const page = p.page;
      // The last entry, "..", can't be created: its data ends the run.
      assert.equal(await runToEnd(page, t.fixture('names.mox')), 'A file could not be written, and the run stopped there: 10 files extracted into the zip below. (5)');
      const entries = await savedZip(b, page, 'names.zip');
      assert.deepEqual(entries.map((e) => [e.name, e.data.toString()]), [
        ['AÑO.TXT', 'ano'], ['AUX_.TXT', 'aux'], ['con_', 'con'], ['WHAT_.TXT', 'what'],
        ['_A_B___.TXT', 'forbidden'], ['DOTS', 'dots'], ['README.TXT', 'drive'],
        ['INNER.TXT', 'inner'], ['☺SMILE█.TXT', 'smile'], ['_', 'dots only'],
      ]);
      const shown = await t.rows(page, (r) => r.includes("■ Error writing file 'names/..'"));
      for (const row of [unpacked('names/AÑO.TXT', 3), unpacked('names/AUX_.TXT', 3),
                         unpacked('names/WHAT_.TXT', 4), unpacked('names/☺SMILE█.TXT', 5),
                         unpacked('names/_', 9),
                         '■ Unable to extract names/..'])
        assert.ok(shown.includes(row), `${row}\n${shown.join('\n')}`);
      const log = await t.save(b, page, 'names.log');
      assert.ok(log.equals(t.linuxLog(t.fixture('names.mox'), 'names').log));
    });

    it('draws the control bytes of names as glyphs, and logs every byte as the Linux program does', async () => {
      const page = p.page;
      assert.equal(await runToEnd(page, t.fixture('controls.mox')), '1 file extracted into the zip below. (0)');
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
      assert.equal(await ended(page), '1 file extracted into the zip below. (0)');
      const entries = await savedZip(b, page, 'case.zip');
      assert.deepEqual(entries.map((e) => [e.name, e.data.toString()]), [['Read.Me', 'two']]);
    });

    it('stays responsive on 65,535 entries: the longest task, the list capped with a count, the zip whole', async () => {
      const page = p.page;
      const [dir, pack] = generated('many.mox', 65535, 1);
      // Chromium reports each task over 50 ms; elsewhere the longest wait of
      // a timer that asks to run every 10 ms stands in for it.
      await page.evaluate(() => {
        window.longest = 0;
        if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
          new PerformanceObserver((list) => {
            for (const e of list.getEntries()) window.longest = Math.max(window.longest, e.duration);
          }).observe({ type: 'longtask' });
        } else {
          let last = performance.now();
          setInterval(() => {
            const now = performance.now();
            window.longest = Math.max(window.longest, now - last - 10);
            last = now;
          }, 10);
        }
      });
      await t.choose(page, pack);
      await t.waitState(page, 'ended', 120000);
      await t.sleep(500);
      const longest = await page.evaluate(() => window.longest);
      console.log(`# ${kind}, 65,535 entries: the longest task on the page's thread, ${longest.toFixed(0)} ms`);
      // The figure is printed for the reader; the check is only that the
      // page is never held for long. The longest task measured under 140 ms
      // on a quiet machine of 15 cores, 358 ms on a loaded one of 2.
      assert.ok(longest < 1500, `a task of ${longest} ms`);
      assert.equal(await t.statusText(page), '65,535 files extracted into the zip below. (0)');
      const names = await t.linkNames(page);
      assert.equal(names.length, 302);
      assert.deepEqual([names[0], names[1], names[300], names[301]], ['many.zip', 'F00000.BIN', 'F00299.BIN', 'many.log']);
      assert.equal(await page.$eval('#links', (e) => e.children[301].textContent), '… and 65,235 files more in the zip.');
      assert.equal((await t.save(b, page, 'F00299.BIN')).length, 1);
      const zip = path.join(b.downloads, 'many.zip');
      await t.save(b, page, 'many.zip', 60000);
      assert.equal(t.unzipTests(zip), '');
      const listed = spawnSync('unzip', ['-Z1', zip], { encoding: 'utf8', maxBuffer: 1 << 24 }).stdout.trim().split('\n');
      assert.equal(listed.length, 65535);
      assert.equal(listed.at(-1), 'F65534.BIN');
      fs.rmSync(dir, { recursive: true, force: true });
    });
  });

  describe(`${kind}: the page on a phone's screen`, () => {
    let b;
    before(async () => {
      b = await t.launch(kind);
    });
    after(async () => {
      await t.close(b);
    });

    it('keeps 80 columns in a font of 11 px or more, scrolled sideways in their box, the page itself not', async () => {
      const page = await b.browser.newPage();
      await page.setViewport({ width: 390, height: 844 });
      await page.goto(t.fileUrl());
      await t.choose(page, path.join(t.sample, 'sample.mox'));
      await t.waitState(page, 'ended');
      const got = await page.evaluate(() => {
        const box = document.getElementById('screen-box');
        const px = (e) => parseFloat(getComputedStyle(e).fontSize);
        return {
          width: window.innerWidth,
          screenFont: px(document.querySelector('#screen .xterm-rows')),
          textFont: Math.min(...[...document.querySelectorAll('p, li, button')].map(px)),
          // 80 columns, each more than half the font's size wide
          ems: document.querySelector('#screen .xterm-screen').getBoundingClientRect().width /
            px(document.querySelector('#screen .xterm-rows')),
          pageScrolls: document.documentElement.scrollWidth > window.innerWidth,
          boxScrolls: box.scrollWidth > box.clientWidth,
          boxRight: box.getBoundingClientRect().right,
          saysItScrolls: !document.getElementById('scrolls').hidden,
          linkHeights: [...document.querySelectorAll('#links a')].map((a) => a.getBoundingClientRect().height),
        };
      });
      assert.equal(got.width, 390);
      assert.ok(got.screenFont >= 11, `the screen's font is ${got.screenFont} px`);
      assert.ok(got.textFont >= 13, `the page's smallest text is ${got.textFont} px`);
      assert.ok(got.ems > 40, `the screen is ${got.ems} ems wide`);
      assert.equal(got.pageScrolls, false);
      assert.equal(got.boxScrolls, true);
      assert.equal(got.saysItScrolls, true);
      assert.ok(got.boxRight <= 390, `the screen's box ends at ${got.boxRight} px`);
      assert.equal(got.linkHeights.length, 5);
      for (const h of got.linkHeights) assert.ok(h >= 44, `a link ${h} px tall`);
      // A window wide enough for the screen says nothing of scrolling.
      await page.setViewport({ width: 1200, height: 844 });
      await page.waitForFunction(() => document.getElementById('scrolls').hidden, { timeout: 5000 });
      await page.close();
    });

    for (const [width, height] of [[390, 844], [360, 640]]) {
      it(`keeps the question's end and its buttons in view while it waits, ${width} x ${height}`, async () => {
        const page = await b.browser.newPage();
        await page.setViewport({ width, height });
        await page.goto(t.fileUrl());
        await t.choose(page, t.fixture('twice.mox'));
        await t.waitAsked(page, 1);
        // Once the screen has drawn the question and the page has moved it.
        await t.rows(page, (r) => r.some((x) => x.endsWith('(s/n)')));
        await t.sleep(300);
        const got = await page.evaluate(() => {
          const box = document.getElementById('screen-box').getBoundingClientRect();
          const rows = document.querySelector('#screen .xterm-rows');
          const walk = document.createTreeWalker(rows, NodeFilter.SHOW_TEXT);
          let end = null;
          while (walk.nextNode()) {
            const at = walk.currentNode.data.indexOf('(s/n)');
            if (at >= 0) {
              const range = document.createRange();
              range.setStart(walk.currentNode, at);
              range.setEnd(walk.currentNode, at + 5);
              end = range.getBoundingClientRect().toJSON();
            }
          }
          const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
          return { end, box: box.toJSON(), s: rect('answer-s'), n: rect('answer-n'), w: innerWidth, h: innerHeight };
        });
        assert.ok(got.end !== null, 'the question is on the screen');
        const inside = (r, o) => r.left >= o.left - 0.5 && r.right <= o.right + 0.5 && r.top >= o.top - 0.5 && r.bottom <= o.bottom + 0.5;
        const view = { left: 0, top: 0, right: got.w, bottom: got.h };
        assert.ok(inside(got.end, got.box), `(s/n) at ${JSON.stringify(got.end)}, the box ${JSON.stringify(got.box)}`);
        assert.ok(inside(got.end, view), `(s/n) at ${JSON.stringify(got.end)}`);
        for (const r of [got.s, got.n]) assert.ok(inside(r, view), `a button at ${JSON.stringify(r)}`);
        await t.press(page, 'n');
        await t.waitState(page, 'ended');
        await page.close();
      });
    }

    // A button that moves as the screen opens above it takes a click meant
    // for it somewhere else.
    it('shows the answer buttons where they stay: the screen open and the question in view first', async () => {
      const page = await b.browser.newPage();
      await page.goto(t.fileUrl());
      await t.ready(page);
      await page.evaluate(() => {
        new MutationObserver(() => {
          if (document.body.dataset.state === 'question') window.shownAt = document.getElementById('answer-s').getBoundingClientRect().top;
        }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
      });
      await t.choose(page, t.fixture('twice.mox'));
      await t.waitState(page, 'question');
      await t.rows(page, (r) => r.some((x) => x.endsWith('(s/n)')));
      await t.sleep(300);
      const got = await page.evaluate(() => ({ shownAt: window.shownAt, now: document.getElementById('answer-s').getBoundingClientRect().top, h: innerHeight }));
      // (a pixel is the screen's rows drawn after it has opened)
      assert.ok(Math.abs(got.shownAt - got.now) <= 2, `shown at ${got.shownAt}, now at ${got.now}`);
      assert.ok(got.now >= 0 && got.now < got.h, `the button at ${got.now}`);
      await t.press(page, 'n');
      await t.waitState(page, 'ended');
      await page.close();
    });
  });
}
