// The pack in the run's worker (before worker.js, ahead of the compiled
// program): the File the page was given, read front to back, block by
// block, into one buffer that goes back and forth with the stream: a buffer
// made for each block (as FileReaderSync makes them) is collected so late
// that memory grows with the pack.

const packReader = (() => {
  let pack = null;
  let packAt = 0; // where the next read begins
  let reader = null; // a reader of the pack from readerAt on
  let readerAt = 0;
  let block = null;

  function begin(file) {
    pack = file;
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

  // Up to n bytes from where the last read or seek left off, fewer only at
  // the end: a view valid until the next read; null where the file changed
  // or went away since it was chosen.
  async function read(n) {
    if (reader === null || readerAt !== packAt) startReading();
    try {
      if (reader instanceof FileReaderSync) {
        const bytes = new Uint8Array(reader.readAsArrayBuffer(pack.slice(packAt, packAt + n)));
        packAt += bytes.length;
        readerAt = packAt;
        return bytes;
      }
      if (block === null || block.byteLength < n) block = new ArrayBuffer(n);
      let got = 0;
      while (got < n) {
        const r = await reader.read(new Uint8Array(block, got, n - got));
        if (r.value) block = r.value.buffer;
        if (r.done) break;
        got += r.value.byteLength;
      }
      packAt += got;
      readerAt = packAt;
      return new Uint8Array(block, 0, got);
    } catch (e) {
      return null;
    }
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
