// The worker's side of the web edition's platform, put before the
// compiled program (and after web/zip.js). The page compiles the module
// once and starts one worker for each run: it posts {type: 'module',
// module: WebAssembly.Module}, hears 'ready' once the program's records
// are set up, and posts {type: 'run', pack: File, dest, folder:
// FileSystemDirectoryHandle or null, stage: a file name for the zip in the
// page's own file system}; the worker posts back what the screen shows, the
// question's start and end, and at the end the status, the zip, the first
// files made and the log.
/* global Module, HEAPU8, UTF8ToString, zipLocalHeader, zipSizes, zipDirectory, zipDosTime */

var tolvexWorker = (function () {
  // ---- The pack, read front to back from the File, block by block, into
  // one buffer that goes back and forth with the stream: a buffer made
  // for each block (as FileReaderSync makes them) is collected so late
  // that memory grows with the pack.
  var pack = null;
  var packAt = 0; // where the next read begins
  var reader = null; // a reader of the pack from readerAt on
  var readerAt = 0;
  var block = null;

  function packOpen(path) {
    return pack !== null && path === pack.name;
  }

  function packSize() {
    return pack !== null ? pack.size : 0;
  }

  function stopReading() {
    if (reader !== null && !(reader instanceof FileReaderSync)) reader.cancel().catch(function () {});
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

  async function packRead(to, n) {
    if (reader === null || readerAt !== packAt) startReading();
    try {
      if (reader instanceof FileReaderSync) {
        var bytes = new Uint8Array(reader.readAsArrayBuffer(pack.slice(packAt, packAt + n)));
        HEAPU8.set(bytes, to);
        packAt += bytes.length;
        readerAt = packAt;
        return bytes.length;
      }
      if (block === null || block.byteLength < n) block = new ArrayBuffer(n);
      var got = 0;
      while (got < n) {
        var r = await reader.read(new Uint8Array(block, got, n - got));
        if (r.value) block = r.value.buffer;
        if (r.done) break;
        got += r.value.byteLength;
      }
      HEAPU8.set(new Uint8Array(block, 0, got), to);
      packAt += got;
      readerAt = packAt;
      return got;
    } catch (e) {
      return -1; // the file changed or went away since it was chosen
    }
  }

  // Past the end included: reads there find nothing.
  function packSeek(n) {
    packAt += n;
  }

  function packSeekTo(at) {
    packAt = at;
  }

  function packClose() {
    stopReading();
  }

  // ---- Names that differ only in case are one name, as on the systems
  // whose file systems ignore case: each character folded on its own.
  // ASCII names, the most, at once: each ASCII letter's capital is one
  // character.
  var asciiOnly = /^[\x00-\x7f]*$/;
  function folded(name) {
    if (asciiOnly.test(name)) return name.toUpperCase();
    var out = '';
    for (var c of name) {
      var u = c.toUpperCase();
      out += [...u].length === 1 ? u : c;
    }
    return out;
  }

  // ---- The output files. PlatCreate's values:
  var created = 0, notCreated = 1, isThePack = 2, inTheWay = 3;

  // Folder mode: the picked folder, the names in it by their folded form
  // (read once, then kept up with the files this run makes), and the one
  // file being written.
  var folder = null;
  var inFolder = null;
  var writable = null;
  // The files this run made there, by their folded names.
  var made = new Map();
  var writing = null;

  async function folderNames() {
    if (inFolder === null) {
      inFolder = new Map();
      for await (var handle of folder.values())
        inFolder.set(folded(handle.name), { name: handle.name, kind: handle.kind });
    }
    return inFolder;
  }

  // What is in the folder under the name, in any case: the exact name is
  // looked up each time, so a file made there since the listing counts too.
  async function folderEntry(name) {
    for (var kind of ['file', 'directory']) {
      try {
        if (kind === 'file') await folder.getFileHandle(name);
        else await folder.getDirectoryHandle(name);
        (await folderNames()).set(folded(name), { name: name, kind: kind });
        return { name: name, kind: kind };
      } catch (e) {
        // not there as that kind, or not a name the browser allows
      }
    }
    return (await folderNames()).get(folded(name)) || null;
  }

  // The pack itself may stand in the picked folder: the same name, size and
  // time of change mean it is the pack, which is never written over.
  async function isPack(entry) {
    if (folded(entry.name) !== folded(pack.name)) return false;
    try {
      var f = await (await folder.getFileHandle(entry.name)).getFile();
      return f.size === pack.size && f.lastModified === pack.lastModified;
    } catch (e) {
      return false;
    }
  }

  async function folderCreate(name, replace) {
    var there = await folderEntry(name);
    if (there !== null && !replace) return inTheWay;
    if (there !== null && there.kind !== 'file') return notCreated;
    if (there !== null && (await isPack(there))) return isThePack;
    // A file there in another case keeps its name, as a system that
    // ignores case keeps it.
    var as = there !== null ? there.name : name;
    try {
      var handle = await folder.getFileHandle(as, { create: true });
      writable = await handle.createWritable();
    } catch (e) {
      return notCreated;
    }
    (await folderNames()).set(folded(as), { name: as, kind: 'file' });
    var key = folded(as);
    if (!made.has(key)) made.set(key, { name: as, size: 0 });
    made.get(key).size = 0;
    writing = made.get(key);
    return created;
  }

  async function folderWrite(p, n) {
    try {
      await writable.write(HEAPU8.subarray(p, p + n));
      writing.size += n;
      return n;
    } catch (e) {
      return 0;
    }
  }

  async function folderClose() {
    var w = writable;
    writable = null;
    try {
      await w.close();
      return true;
    } catch (e) {
      return false;
    }
  }

  // ---- Zip mode: the zip itself is written as the run goes, each file's
  // local header and then its data, so that a file is held once and no
  // Blob is made per file. Where the browser gives the page a file system
  // of its own, the zip is a file there (staged: memory stays flat at any
  // pack size); elsewhere it is the run's buffers, chunks of chunkSize
  // bytes, each made a Blob once full. A header's CRC-32 and sizes are
  // filled in when its file is closed, so its chunk stays a buffer till
  // then.
  var when = null;
  var entries = []; // {name, utf8, offset, dataAt, end, size, crc}, in the order first made
  var byName = new Map(); // folded name -> its entry
  var current = null;
  var zipAt = 0;
  // What the zip's final form changes: the bytes of a file made again
  // dropped, a header widened for a file of 4 GiB. [at, end, bytes].
  var edits = [];
  var encoder = new TextEncoder();

  var chunkSize = 8 << 20;
  var chunks = []; // Uint8Array, or Blob once full
  var pinned = Infinity; // the first chunk of the open file's header

  var staged = null; // {root, name, handle, access}
  var staging = null; // {name, opened}: the file opened while the worker waits for its run

  async function stageOpen(name) {
    try {
      var root = await navigator.storage.getDirectory();
      var handle = await root.getFileHandle(name, { create: true });
      var access = await handle.createSyncAccessHandle();
      access.truncate(0);
      staged = { root: root, name: name, handle: handle, access: access };
    } catch (e) {
      staged = null; // no file system of the page's own here: in memory
    }
  }

  // The staged file is written in pieces of a few MiB: a write of its
  // own for each header and each small file costs more than the copy (in
  // Firefox, about a millisecond).
  var pending = null; // bytes of the staged zip from pendingAt on, not written yet
  var pendingAt = 0;
  var pendingLength = 0;

  function flushPending() {
    if (pendingLength === 0) return true;
    var n = staged.access.write(pending.subarray(0, pendingLength), { at: pendingAt });
    var whole = n === pendingLength;
    pendingAt += pendingLength;
    pendingLength = 0;
    return whole;
  }

  // Appends bytes to the zip; false when they could not all be kept.
  function zipPut(bytes) {
    if (staged !== null) {
      if (pending === null) pending = new Uint8Array(4 << 20);
      var direct = bytes.length >= pending.length / 4;
      if ((direct || pendingLength + bytes.length > pending.length) && !flushPending()) return false;
      if (direct) {
        var n = staged.access.write(bytes, { at: zipAt });
        zipAt += n;
        pendingAt = zipAt;
        return n === bytes.length;
      }
      pending.set(bytes, pendingLength);
      pendingLength += bytes.length;
      zipAt += bytes.length;
      return true;
    }
    var i = 0;
    while (i < bytes.length) {
      var k = Math.floor(zipAt / chunkSize);
      var at = zipAt - k * chunkSize;
      if (k === chunks.length) chunks.push(new Uint8Array(chunkSize));
      var n = Math.min(chunkSize - at, bytes.length - i);
      chunks[k].set(bytes.subarray(i, i + n), at);
      i += n;
      zipAt += n;
      if (at + n === chunkSize && k < pinned) chunks[k] = new Blob([chunks[k]]);
    }
    return true;
  }

  // Writes bytes over the zip's own at a place in a chunk still a buffer.
  function zipPatch(at, bytes) {
    if (staged !== null) {
      if (at >= pendingAt) pending.set(bytes, at - pendingAt);
      else staged.access.write(bytes, { at: at });
      return;
    }
    for (var i = 0; i < bytes.length; i++) {
      var k = Math.floor((at + i) / chunkSize);
      chunks[k][at + i - k * chunkSize] = bytes[i];
    }
  }

  function unpin() {
    pinned = Infinity;
    var full = Math.floor(zipAt / chunkSize);
    for (var k = 0; k < full; k++) if (chunks[k] instanceof Uint8Array) chunks[k] = new Blob([chunks[k]]);
  }

  function zipCreate(name, replace) {
    var key = folded(name);
    var there = byName.get(key);
    if (there && !replace) return inTheWay;
    var shown = there ? there.name : name;
    var e = { name: shown, utf8: encoder.encode(shown), offset: zipAt, dataAt: 0, end: 0, size: 0, crc: 0 };
    if (there) {
      // A replaced file keeps its place; its bytes go.
      edits.push([there.offset, there.end, new Uint8Array(0)]);
      e.index = there.index;
      entries[e.index] = e;
    } else {
      e.index = entries.length;
      entries.push(e);
    }
    byName.set(key, e);
    pinned = Math.floor(zipAt / chunkSize);
    try {
      if (!zipPut(zipLocalHeader(e, when))) return notCreated;
    } catch (err) {
      return notCreated;
    }
    e.dataAt = zipAt;
    current = e;
    return created;
  }

  // crc: the file's CRC-32 with these bytes, which the program computes.
  function zipWrite(p, n, crc) {
    try {
      if (!zipPut(HEAPU8.subarray(p, p + n))) return 0;
    } catch (e) {
      return 0; // no memory left for it
    }
    current.crc = crc;
    current.size += n;
    return n;
  }

  function zipClose() {
    var e = current;
    current = null;
    e.end = zipAt;
    if (e.size >= 0xffffffff) edits.push([e.offset, e.dataAt, zipLocalHeader(e, when)]);
    else zipPatch(e.offset + 14, zipSizes(e));
    unpin();
    return true;
  }

  // Where a place of the zip as written is in its final form.
  function finalPlace(x) {
    var d = 0;
    for (var i = 0; i < edits.length; i++)
      if (edits[i][1] <= x) d += edits[i][2].length - (edits[i][1] - edits[i][0]);
    return x + d;
  }

  // The ranges of the zip as written, and the edits' bytes between them,
  // in their order: its final form.
  function finalPieces() {
    var sorted = edits.slice().sort(function (a, b) { return a[0] - b[0]; });
    var pieces = [];
    var from = 0;
    for (var i = 0; i < sorted.length; i++) {
      pieces.push([from, sorted[i][0]], sorted[i][2]);
      from = sorted[i][1];
    }
    pieces.push([from, zipAt]);
    return pieces;
  }

  // The zip, the central directory written after the last file: a Blob, or
  // the staged file.
  async function zipFinish() {
    if (entries.length === 0) {
      if (staged !== null) staged.access.close();
      return null;
    }
    for (var e of entries) {
      e.dataAt = finalPlace(e.dataAt);
      e.offset = finalPlace(e.offset);
    }
    var sizeNow = finalPlace(zipAt);
    var directory = zipDirectory(entries, sizeNow, when);
    if (staged !== null) {
      if (!flushPending()) throw new Error('the disk is full');
      var access = staged.access;
      if (edits.length > 0) {
        // Rare (a file made again, or of 4 GiB): the final form into a
        // second file, piece by piece.
        var name2 = staged.name + '-2';
        var handle2 = await staged.root.getFileHandle(name2, { create: true });
        var out = await handle2.createSyncAccessHandle();
        out.truncate(0);
        var buf = new Uint8Array(4 << 20);
        var outAt = 0;
        for (var piece of finalPieces()) {
          if (piece instanceof Uint8Array) {
            outAt += out.write(piece, { at: outAt });
            continue;
          }
          for (var at = piece[0]; at < piece[1];) {
            var got = access.read(buf.subarray(0, Math.min(buf.length, piece[1] - at)), { at: at });
            if (got <= 0) break;
            outAt += out.write(buf.subarray(0, got), { at: outAt });
            at += got;
          }
        }
        access.close();
        await staged.root.removeEntry(staged.name).catch(function () {});
        staged = { root: staged.root, name: name2, handle: handle2, access: out };
        access = out;
      }
      access.write(directory, { at: sizeNow });
      access.flush();
      access.close();
      return staged.handle.getFile();
    }
    var last = Math.floor(zipAt / chunkSize);
    if (last < chunks.length) chunks[last] = new Blob([chunks[last].subarray(0, zipAt - last * chunkSize)]);
    var parts = [];
    for (var piece of finalPieces()) {
      if (piece instanceof Uint8Array) {
        parts.push(piece);
        continue;
      }
      for (var k = Math.floor(piece[0] / chunkSize); k * chunkSize < piece[1]; k++) {
        var from = Math.max(piece[0] - k * chunkSize, 0);
        var to = Math.min(piece[1] - k * chunkSize, chunks[k].size);
        if (from === 0 && to === chunks[k].size) parts.push(chunks[k]);
        else if (from < to) parts.push(chunks[k].slice(from, to));
      }
    }
    parts.push(directory);
    return new Blob(parts, { type: 'application/zip' });
  }

  // ---- The screen: text is sent on in batches, at most every 50 ms, and
  // whenever the run waits or ends. Standard output's bytes are kept apart,
  // as a redirected one would carry them, for the log.
  var decoder = new TextDecoder();
  var screen = '';
  var sentAt = 0;

  function send() {
    if (screen !== '') postMessage({ type: 'draw', screen: screen });
    screen = '';
    sentAt = performance.now();
  }

  function draw(bytes) {
    var text = decoder.decode(bytes);
    screen += text;
    if (performance.now() - sentAt > 50) send();
  }

  // A copy, since the module's memory is reused; the log is made of them
  // at the end.
  var logged = [];
  function log(bytes) {
    logged.push(bytes.slice());
  }

  // ---- Keys: only those the page sends while a question is open.
  var keys = [];
  var waiting = null;
  var asking = false;

  function keysBegin() {
    send();
    keys = [];
    asking = true;
    postMessage({ type: 'question' });
  }

  function keysEnd() {
    asking = false;
    keys = [];
    postMessage({ type: 'answered' });
  }

  function nextKey() {
    send();
    if (keys.length > 0) return Promise.resolve(keys.shift());
    return new Promise(function (resolve) {
      waiting = resolve;
    });
  }

  function key(code) {
    if (!asking) return;
    if (waiting !== null) {
      var w = waiting;
      waiting = null;
      w(code);
    } else {
      keys.push(code);
    }
  }

  // The page lists this many of the files made, and counts the rest.
  var listed = 300;

  async function end(status) {
    send();
    var zip = null;
    var list = [];
    var count = 0;
    try {
      if (folder === null) {
        zip = await zipFinish();
        count = entries.length;
        for (var i = 0; i < count && i < listed; i++)
          list.push({ name: entries[i].name, size: entries[i].size, at: entries[i].dataAt });
      } else {
        count = made.size;
        for (var f of made.values()) {
          if (list.length === listed) break;
          list.push({ name: f.name, size: f.size });
        }
      }
    } catch (e) {
      postMessage({ type: 'failed', what: 'the zip could not be made: ' + e.message });
      return;
    }
    postMessage({ type: 'end', status: status, zip: zip, count: count, list: list, log: new Blob(logged) });
  }

  async function run(m) {
    pack = m.pack;
    folder = m.folder;
    when = zipDosTime(new Date());
    if (folder === null && m.stage) {
      if (staging === null || staging.name !== m.stage) staging = { name: m.stage, opened: stageOpen(m.stage) };
      await staging.opened;
    } else if (staging !== null) {
      // Opened ahead for a zip, and not needed.
      await staging.opened;
      if (staged !== null) staged.access.close();
      staged = null;
    }
    postMessage({ type: 'started', staged: staged !== null });
    // A pack's name may begin with "-": it is never taken for an option.
    Module.callMain(['--', m.pack.name, m.dest]);
  }

  // The module the page compiled, instantiated here with this worker's
  // own memory.
  var compiled = null;
  var toInstantiate = null;
  Module.instantiateWasm = function (imports, receive) {
    toInstantiate = { imports: imports, receive: receive };
    instantiate();
    return {};
  };
  function instantiate() {
    if (compiled === null || toInstantiate === null) return;
    var w = toInstantiate;
    toInstantiate = null;
    WebAssembly.instantiate(compiled, w.imports).then(function (instance) {
      w.receive(instance, compiled);
    }, function (e) {
      postMessage({ type: 'failed', what: String(e) });
    });
  }

  var ready = false;
  var queued = null;
  Module.onRuntimeInitialized = function () {
    ready = true;
    postMessage({ type: 'ready' });
    if (queued !== null) run(queued);
  };
  Module.onAbort = function (what) {
    send();
    postMessage({ type: 'failed', what: String(what) });
  };
  Module.print = Module.printErr = function () {};

  self.onmessage = function (e) {
    var m = e.data;
    if (m.type === 'key') key(m.code);
    else if (m.type === 'module') {
      compiled = m.module;
      instantiate();
    } else if (m.type === 'stage') {
      staging = { name: m.name, opened: stageOpen(m.name) };
    } else if (m.type === 'run' && ready) run(m);
    else if (m.type === 'run') queued = m;
  };

  return {
    packOpen: packOpen, packSize: packSize, packRead: packRead, packSeek: packSeek, packSeekTo: packSeekTo, packClose: packClose,
    exists: async function (name) {
      return folder !== null ? (await folderEntry(name)) !== null : byName.has(folded(name));
    },
    create: function (name, replace) {
      return folder !== null ? folderCreate(name, replace) : zipCreate(name, replace);
    },
    write: function (p, n) {
      return folder !== null ? folderWrite(p, n) : zipWrite(p, n);
    },
    close: function () {
      return folder !== null ? folderClose() : zipClose();
    },
    intoZip: function () {
      return folder === null;
    },
    zipExists: function (name) {
      return byName.has(folded(name));
    },
    zipCreate: zipCreate, zipWrite: zipWrite, zipClose: zipClose,
    draw: draw, log: log, keysBegin: keysBegin, keysEnd: keysEnd, nextKey: nextKey, end: end,
  };
})();
