// The zip a run makes, in its worker: its records, and the writer that
// puts them and the files together as the run goes. Stored entries (the
// files are kept as they are), their CRC-32 given, UTF-8 names with the
// flag that says so, and the ZIP64 records wherever a size, an offset or
// the count needs them. Every name is a base name: nothing in the zip
// reaches outside it.

function zipDosTime(d) {
  return {
    time: (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1),
    date: (Math.max(d.getFullYear() - 1980, 0) << 9) | ((d.getMonth() + 1) << 5) | d.getDate(),
  };
}

// Little-endian fields of 2, 4 and 8 bytes, set byte by byte into out
// at a place, each record's fields at their fixed places: a field writer
// for any size, called for each field, took 10,000 small files' central
// directory three times as long. Sizes and offsets are below 2^53: the
// high half of 8 bytes by division.
function zipPut16(out, at, v) {
  out[at] = v & 0xff;
  out[at + 1] = (v >>> 8) & 0xff;
}

function zipPut32(out, at, v) {
  out[at] = v & 0xff;
  out[at + 1] = (v >>> 8) & 0xff;
  out[at + 2] = (v >>> 16) & 0xff;
  out[at + 3] = (v >>> 24) & 0xff;
}

function zipPut64(out, at, v) {
  zipPut32(out, at, v % 0x100000000);
  zipPut32(out, at + 4, Math.floor(v / 0x100000000));
}

const zipMax32 = 0xffffffff;

// The local header of an entry {utf8, size, crc}; when: {time, date}. One
// of a file being written is made with size and crc 0 and filled in at its
// end (the CRC-32 and the sizes at 14, 12 bytes); a file of 4 GiB or more
// needs a wider one, with the ZIP64 field.
function zipLocalHeader(e, when) {
  const big = e.size >= zipMax32;
  const n = e.utf8.length;
  const out = new Uint8Array(30 + n + (big ? 20 : 0));
  zipPut32(out, 0, 0x04034b50);
  zipPut16(out, 4, big ? 45 : 20);
  zipPut16(out, 6, 0x0800);
  zipPut16(out, 10, when.time);
  zipPut16(out, 12, when.date);
  zipSizesAt(out, 14, e);
  zipPut16(out, 26, n);
  zipPut16(out, 28, big ? 20 : 0);
  out.set(e.utf8, 30);
  if (big) {
    zipPut16(out, 30 + n, 1);
    zipPut16(out, 32 + n, 16);
    zipPut64(out, 34 + n, e.size);
    zipPut64(out, 42 + n, e.size);
  }
  return out;
}

// The CRC-32 and the two sizes of a local header (at its byte 14), into
// out at a place.
function zipSizesAt(out, at, e) {
  const big = e.size >= zipMax32;
  zipPut32(out, at, e.crc);
  zipPut32(out, at + 4, big ? zipMax32 : e.size);
  zipPut32(out, at + 8, big ? zipMax32 : e.size);
}

function zipSizes(e) {
  const out = new Uint8Array(12);
  zipSizesAt(out, 0, e);
  return out;
}

// The central directory and the end records, for the entries
// [{utf8, size, crc, offset}] in their order, the directory starting at
// dirStart.
function zipDirectory(entries, dirStart, when) {
  // The ZIP64 field holds just the values too large for their own place:
  // both sizes, then the offset.
  let dirSize = 0;
  for (let i = 0; i < entries.length; i++) {
    const e = entries[i];
    const wide = (e.size >= zipMax32 ? 16 : 0) + (e.offset >= zipMax32 ? 8 : 0);
    dirSize += 46 + e.utf8.length + (wide > 0 ? 4 + wide : 0);
  }
  const count = entries.length;
  const zip64 = count >= 0xffff || dirStart >= zipMax32 || dirSize >= zipMax32;
  const out = new Uint8Array(dirSize + (zip64 ? 56 + 20 : 0) + 22);
  let at = 0;
  for (let i = 0; i < entries.length; i++) {
    const e = entries[i];
    const big = e.size >= zipMax32;
    const far = e.offset >= zipMax32;
    const wide = (big ? 16 : 0) + (far ? 8 : 0);
    const n = e.utf8.length;
    zipPut32(out, at, 0x02014b50);
    zipPut16(out, at + 4, 0x0300 | 45);
    zipPut16(out, at + 6, big || far ? 45 : 20);
    zipPut16(out, at + 8, 0x0800);
    zipPut16(out, at + 12, when.time);
    zipPut16(out, at + 14, when.date);
    zipSizesAt(out, at + 16, e);
    zipPut16(out, at + 28, n);
    zipPut16(out, at + 30, wide > 0 ? 4 + wide : 0);
    zipPut32(out, at + 38, 0o100644 * 0x10000);
    zipPut32(out, at + 42, far ? zipMax32 : e.offset);
    out.set(e.utf8, at + 46);
    at += 46 + n;
    if (wide > 0) {
      zipPut16(out, at, 1);
      zipPut16(out, at + 2, wide);
      at += 4;
      if (big) {
        zipPut64(out, at, e.size);
        zipPut64(out, at + 8, e.size);
        at += 16;
      }
      if (far) {
        zipPut64(out, at, e.offset);
        at += 8;
      }
    }
  }
  if (zip64) {
    zipPut32(out, at, 0x06064b50);
    zipPut64(out, at + 4, 44);
    zipPut16(out, at + 12, 0x0300 | 45);
    zipPut16(out, at + 14, 45);
    zipPut64(out, at + 24, count);
    zipPut64(out, at + 32, count);
    zipPut64(out, at + 40, dirSize);
    zipPut64(out, at + 48, dirStart);
    at += 56;
    zipPut32(out, at, 0x07064b50);
    zipPut64(out, at + 8, dirStart + dirSize);
    zipPut32(out, at + 16, 1);
    at += 20;
  }
  zipPut32(out, at, 0x06054b50);
  zipPut16(out, at + 8, Math.min(count, 0xffff));
  zipPut16(out, at + 10, Math.min(count, 0xffff));
  zipPut32(out, at + 12, Math.min(dirSize, zipMax32));
  zipPut32(out, at + 16, Math.min(dirStart, zipMax32));
  return out;
}

// ---- The writer. The zip is written as the run goes, each file's local
// header and then its data, so that a file is held once and no Blob is
// made per file. Where the browser gives the page a file system of its
// own, the zip is a file there once it outgrows inMemoryBelow (staged:
// memory stays flat at any pack size; a smaller one is made in memory, for
// closing the file and taking it back cost Firefox 7–17 ms a run);
// elsewhere it is the run's buffers, chunks of chunkSize bytes, each made a
// Blob once full. A header's CRC-32 and sizes are filled in when
// its file is closed, so its chunk stays a buffer till then.
/* global outputCreate, outputFolded, outputListed */

const zipWriter = (() => {
  let when = null;
  const entries = []; // {name, utf8, offset, dataAt, end, size, crc}, in the order first made
  const byName = new Map(); // folded name -> its entry
  let current = null;
  let zipAt = 0;
  // What the zip's final form changes: the bytes of a file made again
  // dropped, a header widened for a file of 4 GiB. [at, end, bytes].
  const edits = [];

  // The bytes of the small files among the first the page lists, kept
  // for their links: an address of the bytes themselves costs far less
  // than a slice of the zip and its address. Each such file, once closed,
  // goes to the page in a batch of them (takeKept) while the run goes on,
  // so that the page makes their links meanwhile and not after the end:
  // at the end they took it as long as the program's work on a floppy.
  const keptMost = 64 << 10; // a file
  const keptAll = 4 << 20; // all of them
  const keptBatch = 256 << 10; // a batch, once its files are closed
  let keptNow = 0;
  let keptCount = 0; // the files put in a batch so far, in their order
  // The batch being filled: one buffer, the bytes of its closed files
  // (batchFiles) and after them those of the open one, copied there
  // straight from the program's memory; and the batches full.
  let batchBytes = new Uint8Array(keptBatch + keptMost);
  let batchFiles = []; // {name, size}
  let batchLength = 0; // the closed files' bytes
  let keptLength = 0; // and the open one's
  const batchesFull = [];

  // The open file's bytes are not kept after all.
  function unkeep(e) {
    if (!e.kept) return;
    keptNow -= keptLength - batchLength;
    keptLength = batchLength;
    e.kept = false;
  }

  function sealBatch() {
    batchesFull.push({ files: batchFiles, bytes: batchBytes.subarray(0, batchLength) });
    batchBytes = new Uint8Array(keptBatch + keptMost);
    batchFiles = [];
    batchLength = 0;
    keptLength = 0;
  }

  const chunkSize = 8 << 20;
  // A zip that may be staged is kept in memory below this size, in the
  // first chunk, still a buffer then.
  const inMemoryBelow = 4 << 20;
  const chunks = []; // Uint8Array, or Blob once full
  let pinned = Infinity; // the first chunk of the open file's header

  let staged = null; // {root, name, handle, access}
  let onDisk = false; // the zip has outgrown memory into the staged file
  let staging = null; // {name, opened}: the file opened while the worker waits for its run

  async function stageOpen(name) {
    try {
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle(name, { create: true });
      const access = await handle.createSyncAccessHandle();
      access.truncate(0);
      staged = { root, name, handle, access };
    } catch (e) {
      staged = null; // no file system of the page's own here: in memory
    }
  }

  // The staged zip's file, opened before the run is given, in the page's
  // own file system.
  function stageAhead(name) {
    staging = { name, opened: stageOpen(name) };
  }

  // The run's zip begins: staged under the name where one is given (and the
  // page's file system takes it), else in memory; true where it may be
  // staged.
  async function begin(stage) {
    when = zipDosTime(new Date());
    if (!stage) {
      await unstage();
      return false;
    }
    if (staging === null || staging.name !== stage) stageAhead(stage);
    await staging.opened;
    return staged !== null;
  }

  // No zip for this run: a file opened ahead for one is let go.
  async function unstage() {
    if (staging === null) return;
    await staging.opened;
    if (staged !== null) staged.access.close();
    staged = null;
  }

  // The staged file is written in pieces of a few MiB: a write of its
  // own for each header and each small file costs more than the copy (in
  // Firefox, about a millisecond).
  let pending = null; // bytes of the staged zip from pendingAt on, not written yet
  let pendingAt = 0;
  let pendingLength = 0;

  function flushPending() {
    if (pendingLength === 0) return true;
    const n = staged.access.write(pending.subarray(0, pendingLength), { at: pendingAt });
    const whole = n === pendingLength;
    pendingAt += pendingLength;
    pendingLength = 0;
    return whole;
  }

  // The zip so far, all in the first chunk, into the staged file, which
  // takes the rest; false where it could not all be written.
  function toDisk() {
    onDisk = true;
    const n = zipAt > 0 ? staged.access.write(chunks[0].subarray(0, zipAt), { at: 0 }) : 0;
    chunks.length = 0;
    pendingAt = zipAt;
    return n === zipAt;
  }

  // Appends bytes to the zip; false when they could not all be kept.
  function put(bytes) {
    if (staged !== null && !onDisk && zipAt + bytes.length >= inMemoryBelow && !toDisk()) return false;
    if (onDisk) {
      if (pending === null) pending = new Uint8Array(4 << 20);
      const direct = bytes.length >= pending.length / 4;
      if ((direct || pendingLength + bytes.length > pending.length) && !flushPending()) return false;
      if (direct) {
        const n = staged.access.write(bytes, { at: zipAt });
        zipAt += n;
        pendingAt = zipAt;
        return n === bytes.length;
      }
      pending.set(bytes, pendingLength);
      pendingLength += bytes.length;
      zipAt += bytes.length;
      return true;
    }
    // Most bytes go into the chunk being filled without filling it: one copy.
    const last = chunks.length - 1;
    const into = zipAt - last * chunkSize;
    if (last >= 0 && into + bytes.length < chunkSize) {
      chunks[last].set(bytes, into);
      zipAt += bytes.length;
      return true;
    }
    let i = 0;
    while (i < bytes.length) {
      const k = Math.floor(zipAt / chunkSize);
      const at = zipAt - k * chunkSize;
      if (k === chunks.length) chunks.push(new Uint8Array(chunkSize));
      const n = Math.min(chunkSize - at, bytes.length - i);
      chunks[k].set(bytes.subarray(i, i + n), at);
      i += n;
      zipAt += n;
      if (at + n === chunkSize && k < pinned) chunks[k] = new Blob([chunks[k]]);
    }
    return true;
  }

  // Writes bytes over the zip's own at a place in a chunk still a buffer.
  function patch(at, bytes) {
    if (onDisk) {
      if (at >= pendingAt) pending.set(bytes, at - pendingAt);
      else staged.access.write(bytes, { at });
      return;
    }
    const k = Math.floor(at / chunkSize);
    if (at + bytes.length <= (k + 1) * chunkSize) {
      chunks[k].set(bytes, at - k * chunkSize);
      return;
    }
    for (let i = 0; i < bytes.length; i++) {
      const c = Math.floor((at + i) / chunkSize);
      chunks[c][at + i - c * chunkSize] = bytes[i];
    }
  }

  function unpin() {
    pinned = Infinity;
    const full = Math.floor(zipAt / chunkSize);
    for (let k = 0; k < full; k++) if (chunks[k] instanceof Uint8Array) chunks[k] = new Blob([chunks[k]]);
  }

  function exists(name) {
    return byName.has(outputFolded(name));
  }

  // utf8: the name's bytes, which the zip keeps, where a file is made.
  function create(name, utf8, replace) {
    const key = outputFolded(name);
    const there = byName.get(key);
    if (there && !replace) return outputCreate.inTheWay;
    const shown = there ? there.name : name;
    const e = { name: shown, utf8: there ? there.utf8 : utf8, offset: zipAt, dataAt: 0, end: 0, size: 0, crc: 0, kept: false, keptAt: -1, index: 0 };
    if (there) {
      unkeep(there);
      // A replaced file keeps its place; its bytes go.
      edits.push([there.offset, there.end, new Uint8Array(0)]);
      e.index = there.index;
      entries[e.index] = e;
    } else {
      e.index = entries.length;
      entries.push(e);
    }
    e.kept = e.index < outputListed;
    byName.set(key, e);
    pinned = Math.floor(zipAt / chunkSize);
    try {
      if (!put(zipLocalHeader(e, when))) return outputCreate.notCreated;
    } catch (err) {
      return outputCreate.notCreated;
    }
    e.dataAt = zipAt;
    current = e;
    return outputCreate.created;
  }

  // crc: the file's CRC-32 with these bytes, which the program computes.
  // The count written: all of the bytes, or none.
  function write(bytes, crc) {
    try {
      if (!put(bytes)) return 0;
    } catch (e) {
      return 0; // no memory left for it
    }
    current.crc = crc;
    current.size += bytes.length;
    if (current.kept) {
      if (current.size <= keptMost && keptNow + bytes.length <= keptAll) {
        batchBytes.set(bytes, keptLength);
        keptLength += bytes.length;
        keptNow += bytes.length;
      } else {
        unkeep(current);
      }
    }
    return bytes.length;
  }

  function close() {
    const e = current;
    current = null;
    e.end = zipAt;
    if (e.kept) {
      batchFiles.push({ name: e.name, size: e.size });
      batchLength = keptLength;
      e.keptAt = keptCount++;
      e.kept = false;
      if (batchLength >= keptBatch) sealBatch();
    }
    if (e.size >= 0xffffffff) edits.push([e.offset, e.dataAt, zipLocalHeader(e, when)]);
    else patch(e.offset + 14, zipSizes(e));
    unpin();
    return true;
  }

  // Where a place of the zip as written is in its final form. (No
  // destructuring in a loop's head here: emcc's minifier, which takes this
  // file before the program, drops it.)
  function finalPlace(x) {
    let d = 0;
    for (const e of edits) if (e[1] <= x) d += e[2].length - (e[1] - e[0]);
    return x + d;
  }

  // The ranges of the zip as written, and the edits' bytes between them,
  // in their order: its final form.
  function finalPieces() {
    const sorted = edits.slice().sort((a, b) => a[0] - b[0]);
    const pieces = [];
    let from = 0;
    for (const e of sorted) {
      pieces.push([from, e[0]], e[2]);
      from = e[1];
    }
    pieces.push([from, zipAt]);
    return pieces;
  }

  // The staged file's final form, into a second file piece by piece: rare
  // (a file made again, or of 4 GiB). The second file is the staged one from
  // then on.
  async function restage() {
    const access = staged.access;
    const name2 = `${staged.name}-2`;
    const handle2 = await staged.root.getFileHandle(name2, { create: true });
    const out = await handle2.createSyncAccessHandle();
    out.truncate(0);
    const buf = new Uint8Array(4 << 20);
    let outAt = 0;
    for (const piece of finalPieces()) {
      if (piece instanceof Uint8Array) {
        outAt += out.write(piece, { at: outAt });
        continue;
      }
      for (let at = piece[0]; at < piece[1];) {
        const got = access.read(buf.subarray(0, Math.min(buf.length, piece[1] - at)), { at });
        if (got <= 0) break;
        outAt += out.write(buf.subarray(0, got), { at: outAt });
        at += got;
      }
    }
    access.close();
    await staged.root.removeEntry(staged.name).catch(() => {});
    staged = { root: staged.root, name: name2, handle: handle2, access: out };
  }

  // The zip, the central directory written after the last file: a Blob, or
  // the staged file; null where no file was made. A small one, made as it
  // was written, is its bytes: the page links to them, as to a small
  // file's, for a Blob of them and its address cost Chromium 2 ms of the
  // sample's run. The staged file, where the zip stayed in memory, is left
  // empty, and let go after (letGo): closing it took Firefox 4–6 ms.
  const bytesUpTo = keptMost;
  let unused = null;
  async function finish() {
    if (staged !== null && !onDisk) {
      unused = staged;
      staged = null;
    }
    if (entries.length === 0) {
      if (onDisk) staged.access.close();
      return null;
    }
    for (const e of entries) {
      e.dataAt = finalPlace(e.dataAt);
      e.offset = finalPlace(e.offset);
    }
    const sizeNow = finalPlace(zipAt);
    const directory = zipDirectory(entries, sizeNow, when);
    if (onDisk) {
      if (!flushPending()) throw new Error('the disk is full');
      if (edits.length > 0) await restage();
      staged.access.write(directory, { at: sizeNow });
      // Closed without a flush: the zip is read back at once, by this
      // browser, and a flush waits for every byte to reach the disk.
      staged.access.close();
      return staged.handle.getFile();
    }
    if (edits.length === 0 && zipAt + directory.length <= bytesUpTo) {
      const out = new Uint8Array(zipAt + directory.length);
      out.set(chunks[0].subarray(0, zipAt));
      out.set(directory, zipAt);
      return out;
    }
    const last = Math.floor(zipAt / chunkSize);
    if (last < chunks.length) chunks[last] = new Blob([chunks[last].subarray(0, zipAt - last * chunkSize)]);
    const parts = [];
    for (const piece of finalPieces()) {
      if (piece instanceof Uint8Array) {
        parts.push(piece);
        continue;
      }
      for (let k = Math.floor(piece[0] / chunkSize); k * chunkSize < piece[1]; k++) {
        const from = Math.max(piece[0] - k * chunkSize, 0);
        const to = Math.min(piece[1] - k * chunkSize, chunks[k].size);
        if (from === 0 && to === chunks[k].size) parts.push(chunks[k]);
        else if (from < to) parts.push(chunks[k].slice(from, to));
      }
    }
    parts.push(directory);
    return new Blob(parts, { type: 'application/zip' });
  }

  // The batches of kept files full since the last call, and with `all`
  // the one being filled too: [{files: [{name, size}], bytes: one buffer
  // for them all, in that order}]. Given over as buffers, not as text,
  // they cost the page's thread nothing to take.
  function takeKept(all) {
    if (all && batchFiles.length > 0) sealBatch();
    return batchesFull.length === 0 ? noBatches : batchesFull.splice(0);
  }
  const noBatches = Object.freeze([]); // (asked after each file: none made anew)

  // How many files the zip holds, and the first of them, at most `most`,
  // each with where its data is in the zip (after finish), and for a small
  // one its place among the kept files given over (-1 where it was not
  // kept, or was made again after).
  function files(most) {
    const list = [];
    for (let i = 0; i < entries.length && i < most; i++) {
      const e = entries[i];
      list.push({ name: e.name, size: e.size, at: e.dataAt, keptAt: e.keptAt });
    }
    return { count: entries.length, list };
  }

  // Whether the zip is in the staged file (after finish).
  const isOnDisk = () => onDisk;

  function letGo() {
    if (unused !== null) unused.access.close();
    unused = null;
  }

  return { stageAhead, begin, unstage, exists, create, write, close, finish, letGo, takeKept, files, isOnDisk };
})();
