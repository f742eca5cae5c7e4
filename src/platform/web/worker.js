// The worker's side of the web edition's platform, put before the
// compiled program. The page starts one worker for each run and posts it
// {type: 'run', pack: File, dest, folder: FileSystemDirectoryHandle or
// null}; the worker posts back what the screen shows, the question's start
// and end, and at the end the status, with the held files in zip mode.
/* global Module, HEAPU8, UTF8ToString */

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

  function packClose() {
    stopReading();
  }

  // ---- Names that differ only in case are one name, as on the systems
  // whose file systems ignore case: each character folded on its own.
  function folded(name) {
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
    return created;
  }

  async function folderWrite(p, n) {
    try {
      await writable.write(HEAPU8.subarray(p, p + n));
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

  // Zip mode: every file made, in the order made, by its folded name; the
  // one being written collects its blocks and their CRC-32.
  var held = new Map();
  var current = null;

  var crcTable = (function () {
    var t = new Int32Array(256 * 8);
    for (var i = 0; i < 256; i++) {
      var c = i;
      for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[i] = c;
    }
    for (var j = 256; j < t.length; j++) t[j] = (t[j - 256] >>> 8) ^ t[t[j - 256] & 0xff];
    return t;
  })();

  // CRC-32 of zip files, eight bytes a step.
  function crc32(crc, b) {
    var c = ~crc, i = 0, n = b.length, t = crcTable;
    for (; i + 8 <= n; i += 8) {
      c ^= b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);
      c = t[1792 + (c & 0xff)] ^ t[1536 + ((c >>> 8) & 0xff)] ^ t[1280 + ((c >>> 16) & 0xff)] ^
          t[1024 + (c >>> 24)] ^ t[768 + b[i + 4]] ^ t[512 + b[i + 5]] ^ t[256 + b[i + 6]] ^
          t[b[i + 7]];
    }
    for (; i < n; i++) c = t[(c ^ b[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  function zipCreate(name, replace) {
    var key = folded(name);
    var there = held.get(key);
    if (there && !replace) return inTheWay;
    current = { name: there ? there.name : name, parts: [], size: 0, crc: 0, blob: null };
    held.set(key, current); // a replaced file keeps its place
    return created;
  }

  // Each block becomes a Blob of its own at once, copied from the module's
  // memory: the browser keeps it, and no buffer is left to be collected.
  function zipWrite(p, n) {
    var bytes = HEAPU8.subarray(p, p + n);
    current.crc = crc32(current.crc, bytes);
    current.size += n;
    current.parts.push(new Blob([bytes]));
    return n;
  }

  function zipClose() {
    current.blob = new Blob(current.parts);
    current.parts = null;
    current = null;
    return true;
  }

  // ---- The screen: text is sent on in batches, at most every 50 ms, and
  // whenever the run waits or ends. Standard output's bytes go apart too,
  // as a redirected one would carry them, for the log.
  var decoder = new TextDecoder();
  var screen = '';
  var stdout = [];
  var sentAt = 0;

  function send() {
    if (screen !== '' || stdout.length > 0)
      postMessage({ type: 'draw', screen: screen, stdout: stdout });
    screen = '';
    stdout = [];
    sentAt = performance.now();
  }

  function draw(bytes) {
    var text = decoder.decode(bytes);
    screen += text;
    if (performance.now() - sentAt > 50) send();
  }

  // A copy, since the module's memory is reused.
  function log(bytes) {
    stdout.push(bytes.slice());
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

  function end(status) {
    send();
    var files = [];
    for (var f of held.values())
      if (f.blob !== null) files.push({ name: f.name, blob: f.blob, size: f.size, crc: f.crc });
    postMessage({ type: 'end', status: status, files: files });
  }

  function run(m) {
    pack = m.pack;
    folder = m.folder;
    // A pack's name may begin with "-": it is never taken for an option.
    Module.callMain(['--', m.pack.name, m.dest]);
  }

  var ready = false;
  var queued = null;
  Module.onRuntimeInitialized = function () {
    ready = true;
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
    else if (m.type === 'run' && ready) run(m);
    else if (m.type === 'run') queued = m;
  };

  return {
    packOpen: packOpen, packSize: packSize, packRead: packRead, packSeek: packSeek, packClose: packClose,
    exists: async function (name) {
      return folder !== null ? (await folderEntry(name)) !== null : held.has(folded(name));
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
    draw: draw, log: log, keysBegin: keysBegin, keysEnd: keysEnd, nextKey: nextKey, end: end,
  };
})();
