// The pack in the run's worker (before worker.js, ahead of the compiled
// program): the File the page was given, read front to back, block by
// block, into two buffers that go back and forth with the stream: a buffer
// made for each block (as FileReaderSync makes them) is collected so late
// that memory grows with the pack.

const packReader = (() => {
  let pack = null;
  let packAt = 0; // where the next read begins
  let reader = null; // a reader of the pack from readerAt on
  let readerAt = 0;
  // The block after the last one, being read while the program decodes
  // that one ({n, bytes: a promise}), and the buffers the two alternate in:
  // the one handed out last and the one free for the next.
  let ahead = null;
  let handed = null;
  let free = null;

  // The program reads its 2 MiB buffer's worth at a time (plat_read_buffer
  // in platform_traits.h): the first block is read while it starts, which
  // takes a small pack's run as long as the read itself.
  const firstBlock = 2 << 20;
  // A pack of one block, its bytes read at once: making a stream of it
  // took Chromium longer than the sample's read.
  let whole = null;

  function begin(file) {
    pack = file;
    whole = null;
    if (pack.size <= firstBlock) {
      whole = pack.arrayBuffer().then((b) => new Uint8Array(b), () => null);
      return;
    }
    startReading();
    if (!(reader instanceof FileReaderSync)) ahead = { n: firstBlock, bytes: fill(new ArrayBuffer(firstBlock), firstBlock) };
  }

  function open(path) {
    return pack !== null && path === pack.name;
  }

  function size() {
    return pack !== null ? pack.size : 0;
  }

  function stopReading() {
    if (reader !== null && !(reader instanceof FileReaderSync)) reader.cancel().catch(() => {});
    reader = null;
    ahead = null;
  }

  function startReading() {
    stopReading();
    readerAt = packAt;
    try {
      reader = pack.slice(packAt).stream().getReader({ mode: 'byob' });
    } catch (e) {
      reader = new FileReaderSync(); // a browser without byte streams
    }
  }

  // Up to n bytes of the stream into the buffer (given to the stream and
  // given back): a view of them, or null where the file changed or went
  // away since it was chosen.
  async function fill(buffer, n) {
    let block = buffer;
    let got = 0;
    try {
      while (got < n) {
        const r = await reader.read(new Uint8Array(block, got, n - got));
        if (r.value) block = r.value.buffer;
        if (r.done) break;
        got += r.value.byteLength;
      }
    } catch (e) {
      return null;
    }
    return new Uint8Array(block, 0, got);
  }

  // Up to n bytes from where the last read or seek left off, fewer only at
  // the end: a view valid until the next read; null where the file changed
  // or went away since it was chosen. A whole block read, the next is
  // begun at once: reading a File costs Firefox about as much as the
  // program's work on the block.
  async function read(n) {
    if (whole !== null) {
      const all = await whole;
      if (all === null) return null;
      const bytes = all.subarray(Math.min(packAt, all.length), Math.min(packAt + n, all.length));
      packAt += bytes.length;
      return bytes;
    }
    if (reader === null || readerAt !== packAt) startReading();
    if (reader instanceof FileReaderSync) {
      try {
        const bytes = new Uint8Array(reader.readAsArrayBuffer(pack.slice(packAt, packAt + n)));
        packAt += bytes.length;
        readerAt = packAt;
        return bytes;
      } catch (e) {
        return null;
      }
    }
    let bytes;
    if (ahead !== null && ahead.n === n) {
      bytes = await ahead.bytes;
    } else {
      if (ahead !== null) {
        await ahead.bytes; // (the stream moved on past packAt: begun anew)
        startReading();
      }
      bytes = await fill(free !== null && free.byteLength >= n ? free : new ArrayBuffer(n), n);
    }
    ahead = null;
    if (bytes === null) return null;
    free = handed;
    handed = bytes.buffer;
    packAt += bytes.length;
    readerAt = packAt;
    if (bytes.length === n) {
      ahead = { n, bytes: fill(free !== null && free.byteLength >= n ? free : new ArrayBuffer(n), n) };
      free = null;
    }
    return bytes;
  }

  // Past the end included: reads there find nothing.
  function seek(n) {
    packAt += n;
  }

  // To the offset, back or forth, for the reading of a damaged pack (-r).
  function seekTo(at) {
    packAt = at;
  }

  function close() {
    stopReading();
  }

  return { begin, open, size, read, seek, seekTo, close };
})();
