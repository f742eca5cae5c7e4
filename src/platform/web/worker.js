// The worker's side of the web edition's platform: the bridge between the
// program's platform calls (files.cpp, terminal.cpp, process.cpp) and the
// page, put before the compiled program, after pack.js and the page's
// web/output.js, web/folder.js and web/zip.js (cmake/web.cmake). The page
// compiles the module once and starts one worker for each run: it posts
// {type: 'module', module: WebAssembly.Module}, hears 'ready' once the
// program's records are set up, and posts {type: 'run', pack: File, dest,
// folder: FileSystemDirectoryHandle or null, stage: a file name for the
// zip in the page's own file system}; the worker posts back what the
// screen shows, the question's start and end, the bytes of the small
// files the page lists as they are made, and at the end the status, the
// zip (a Blob or a File, or a small one's bytes), the first files made
// and the log (a Blob, or its bytes).
/* global Module, HEAPU8, packReader, folderWriter, zipWriter, outputListed */

const tolvexWorker = (() => {
  let intoFolder = false;

  // ---- The screen: its bytes are gathered and sent on as text in
  // batches, at most every 50 ms, and whenever the run waits or ends (a
  // TextDecoder for each line costs 10,000 small files more than their
  // CRC-32). The clock is read every 32 pieces drawn, and before each read
  // of the pack: reading it for each one cost Firefox 50 ms on 10,000 small
  // files. Standard output's bytes are kept apart, as a redirected one
  // would carry them, for the log.
  const decoder = new TextDecoder();
  let drawn = new Uint8Array(64 << 10);
  let drawnLength = 0;
  let drawnPieces = 0;
  let sentAt = 0;

  function sendIfDue() {
    if (drawnLength > 0 && performance.now() - sentAt > 50) send();
  }

  // last: the run's last batch, which the page draws once the end's
  // links are made.
  function send(last = false) {
    if (drawnLength > 0) postMessage({ type: 'draw', screen: decoder.decode(drawn.subarray(0, drawnLength)), last });
    drawnLength = 0;
    sentAt = performance.now();
  }

  function draw(bytes) {
    if (drawnLength + bytes.length > drawn.length) {
      const more = new Uint8Array(Math.max(2 * drawn.length, drawnLength + bytes.length));
      more.set(drawn.subarray(0, drawnLength));
      drawn = more;
    }
    drawn.set(bytes, drawnLength);
    drawnLength += bytes.length;
    if (++drawnPieces % 32 === 0) sendIfDue();
  }

  // Copied, since the module's memory is reused, into pieces of 64 KiB;
  // the log is made of them at the end.
  const logged = [];
  let logPiece = new Uint8Array(64 << 10);
  let logLength = 0;
  function log(bytes) {
    for (let i = 0; i < bytes.length;) {
      const n = Math.min(bytes.length - i, logPiece.length - logLength);
      logPiece.set(bytes.subarray(i, i + n), logLength);
      logLength += n;
      i += n;
      if (logLength === logPiece.length) {
        logged.push(logPiece);
        logPiece = new Uint8Array(64 << 10);
        logLength = 0;
      }
    }
  }

  // ---- Keys: only those the page sends while a question is open.
  let keys = [];
  let waiting = null;
  let asking = false;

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
    return new Promise((resolve) => {
      waiting = resolve;
    });
  }

  function key(code) {
    if (!asking) return;
    if (waiting !== null) {
      const w = waiting;
      waiting = null;
      w(code);
    } else {
      keys.push(code);
    }
  }

  // ---- The small files' bytes for their links, in batches of a few
  // hundred KiB as the run goes (a message for each file would cost the
  // run more than the page saves), the rest before the zip's end is made.
  function sendKept(all) {
    for (const k of zipWriter.takeKept(all)) postMessage({ type: 'kept', files: k.files, bytes: k.bytes }, [k.bytes.buffer]);
  }

  // ---- The run's start and end.

  async function end(status) {
    send(true);
    if (!intoFolder) sendKept(true);
    let zip = null;
    let made;
    try {
      if (!intoFolder) zip = await zipWriter.finish();
      made = intoFolder ? folderWriter.files(outputListed) : zipWriter.files(outputListed);
    } catch (e) {
      postMessage({ type: 'failed', what: `the zip could not be made: ${e.message}` });
      return;
    }
    // A log of one piece goes as its bytes, for the page to link to them,
    // as a small zip does.
    const log = logged.length === 0 ? logPiece.subarray(0, logLength) : new Blob([...logged, logPiece.subarray(0, logLength)]);
    const given = [zip, log].filter((x) => x instanceof Uint8Array).map((x) => x.buffer);
    postMessage({ type: 'end', status, zip, onDisk: !intoFolder && zipWriter.isOnDisk(), count: made.count, list: made.list, log }, given);
    zipWriter.letGo();
  }

  async function run(m) {
    packReader.begin(m.pack);
    intoFolder = m.folder !== null;
    if (intoFolder) {
      folderWriter.begin(m.folder, m.pack);
      await zipWriter.unstage(); // opened ahead for a zip, and not needed
    } else {
      await zipWriter.begin(m.stage);
    }
    // A pack's name may begin with "-": it is never taken for an option.
    Module.callMain(['--', m.pack.name, m.dest]);
  }

  // The module the page compiled, instantiated here with this worker's
  // own memory.
  let compiled = null;
  let toInstantiate = null;
  Module.instantiateWasm = (imports, receive) => {
    toInstantiate = { imports, receive };
    instantiate();
    return {};
  };
  function instantiate() {
    if (compiled === null || toInstantiate === null) return;
    const w = toInstantiate;
    toInstantiate = null;
    WebAssembly.instantiate(compiled, w.imports).then((instance) => {
      w.receive(instance, compiled);
    }, (e) => {
      postMessage({ type: 'failed', what: String(e) });
    });
  }

  let ready = false;
  let queued = null;
  Module.onRuntimeInitialized = () => {
    ready = true;
    postMessage({ type: 'ready' });
    if (queued !== null) run(queued);
  };
  Module.onAbort = (what) => {
    send();
    postMessage({ type: 'failed', what: String(what) });
  };
  Module.print = Module.printErr = () => {};

  self.onmessage = (e) => {
    const m = e.data;
    if (m.type === 'key') key(m.code);
    else if (m.type === 'module') {
      compiled = m.module;
      instantiate();
    } else if (m.type === 'stage') zipWriter.stageAhead(m.name);
    else if (m.type === 'run' && ready) run(m);
    else if (m.type === 'run') queued = m;
  };

  // A name's text: most are ASCII, whose characters are their bytes, and
  // cost a TextDecoder more than the rest of a small file's way. Made a
  // character at a time: String.fromCharCode.apply on the bytes took
  // Firefox two and a half times as long.
  function textOf(utf8) {
    let text = '';
    for (let i = 0; i < utf8.length; i++) {
      if (utf8[i] >= 0x80) return decoder.decode(utf8);
      text += String.fromCharCode(utf8[i]);
    }
    return text;
  }

  // ---- The platform's calls (EM_JS and EM_ASYNC_JS in the C++ files); a
  // pointer and a count are bytes of the module's memory.
  return {
    packOpen: (path) => packReader.open(path),
    packSize: () => packReader.size(),
    packRead: async (to, n) => {
      sendIfDue();
      const bytes = await packReader.read(n);
      if (bytes === null) return -1;
      HEAPU8.set(bytes, to);
      return bytes.length;
    },
    packSeek: (n) => packReader.seek(n),
    packSeekTo: (at) => packReader.seekTo(at),
    packClose: () => packReader.close(),
    intoZip: () => !intoFolder,
    folderExists: (name) => folderWriter.exists(name),
    folderCreate: (name, replace) => folderWriter.create(name, replace),
    folderWrite: (p, n) => folderWriter.write(HEAPU8.subarray(p, p + n)),
    folderClose: () => folderWriter.close(),
    zipExists: (name) => zipWriter.exists(name),
    zipCreate: (p, n, replace) => {
      const utf8 = HEAPU8.slice(p, p + n);
      return zipWriter.create(textOf(utf8), utf8, replace);
    },
    zipWrite: (p, n, crc) => zipWriter.write(HEAPU8.subarray(p, p + n), crc),
    zipClose: () => {
      const closed = zipWriter.close();
      sendKept(false);
      return closed;
    },
    draw, log, keysBegin, keysEnd, nextKey, end,
  };
})();
