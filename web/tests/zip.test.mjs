// The zip's records on their own, put together as the worker puts them,
// read back by unzip: the ZIP64 records where the count needs them, none
// where nothing does.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { it } from 'node:test';
import vm from 'node:vm';
import zlib from 'node:zlib';

import { readZip, scratch } from './browser.mjs';

vm.runInThisContext(fs.readFileSync(new URL('../output.js', import.meta.url), 'utf8'));
vm.runInThisContext(fs.readFileSync(new URL('../zip.js', import.meta.url), 'utf8'));
const { zipDirectory, zipDosTime, zipLocalHeader } = globalThis;
const zipWriter = vm.runInThisContext('zipWriter'); // (a const: no property of the global object)

const zip64End = Buffer.from([0x50, 0x4b, 0x06, 0x06]);

async function written(entries) {
  const where = path.join(scratch(), 'test.zip');
  const when = zipDosTime(new Date(2026, 0, 2, 3, 4, 6));
  const parts = [];
  let at = 0;
  for (const e of entries) {
    e.offset = at;
    for (const b of [zipLocalHeader(e, when), e.data]) {
      parts.push(b);
      at += b.length;
    }
  }
  parts.push(zipDirectory(entries, at, when));
  fs.writeFileSync(where, Buffer.concat(parts));
  return where;
}

function entry(name, text) {
  const data = Buffer.from(text);
  return { utf8: Buffer.from(name), data, size: data.length, crc: zlib.crc32(data) };
}

it('writes a small zip without ZIP64 records, names in UTF-8', async () => {
  const where = await written([entry('AÑO.TXT', 'ano'), entry('☺.TXT', '')]);
  const bytes = fs.readFileSync(where);
  assert.equal(bytes.indexOf(zip64End), -1);
  assert.deepEqual(readZip(bytes).map((e) => [e.name, e.data.toString()]), [['AÑO.TXT', 'ano'], ['☺.TXT', '']]);
  assert.equal(spawnSync('unzip', ['-tq', where]).status, 0);
});

it('writes the ZIP64 end records when the entries are more than 65,534', async () => {
  const n = 70000;
  const entries = [];
  for (let i = 0; i < n; i++) entries.push(entry(`F${i}.TXT`, `${i}`));
  const where = await written(entries);
  assert.notEqual(fs.readFileSync(where).indexOf(zip64End), -1);
  const t = spawnSync('unzip', ['-tq', where], { encoding: 'utf8' });
  assert.equal(t.status, 0, t.stdout + t.stderr);
  const names = spawnSync('unzip', ['-Z1', where], { encoding: 'utf8', maxBuffer: 1 << 24 }).stdout.trim().split('\n');
  assert.equal(names.length, n);
  assert.equal(names.at(-1), `F${n - 1}.TXT`);
});

it('hands the small files listed over in batches as they close, and never one grown past its limit', async () => {
  await zipWriter.begin(null);
  // name, the sizes of its writes; each file's bytes all one value.
  const files = [['A', [1000]], ['B', [40 << 10, 40 << 10]], ...[1, 2, 3, 4, 5].map((i) => [`C${i}`, [60 << 10]]), ['D', [10]]];
  const batches = [];
  for (const [i, [name, writes]] of files.entries()) {
    assert.equal(zipWriter.create(name, Buffer.from(name), false), 0);
    for (const n of writes) assert.equal(zipWriter.write(new Uint8Array(n).fill(i + 1), 0), n);
    zipWriter.close();
    batches.push(zipWriter.takeKept(false).map((k) => [k.files.map((f) => f.name), k.bytes.length, [...new Set(k.bytes)]]));
  }
  // A and the Cs pass 256 KiB at C5: one batch then; B (80 KiB) is not
  // kept, nor its first 40 KiB.
  const cs = [['A', 'C1', 'C2', 'C3', 'C4', 'C5'], 1000 + 5 * (60 << 10), [1, 3, 4, 5, 6, 7]];
  assert.deepEqual(batches, [[], [], [], [], [], [], [cs], []]);
  const last = zipWriter.takeKept(true);
  assert.deepEqual(last.map((k) => [k.files, [...new Set(k.bytes)]]), [[[{ name: 'D', size: 10 }], [8]]]);
  assert.deepEqual(zipWriter.files(10).list.map((f) => [f.name, f.keptAt]),
    [['A', 0], ['B', -1], ['C1', 1], ['C2', 2], ['C3', 3], ['C4', 4], ['C5', 5], ['D', 6]]);
});
