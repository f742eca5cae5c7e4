// What Node.js gives the program's platform layer (src/platform/node/):
// the real file system through node's own synchronous calls, the terminal's
// raw mode through its tty streams, the end of the process. Runs in the
// module's scope, before the program.
var nodeFs = require('fs');
var nodeTty = require('tty');
var nodeC = nodeFs.constants;
var nodeWindows = process.platform === 'win32';
var nodeSleeper = new Int32Array(new SharedArrayBuffer(4));

function nodeSleep(ms) { Atomics.wait(nodeSleeper, 0, 0, ms); }

// A path or name from the program's memory: its bytes as they are.
function nodeBytes(p, n) { return Buffer.from(HEAPU8.slice(p, p + n)); }

// A failure as the C++ side tells them apart.
function nodeFailure(e) {
  return e.code === 'EEXIST' ? -2 : e.code === 'ELOOP' ? -3 : e.code === 'EPIPE' ? -4 : -1;
}

// A read or write that a descriptor in non-blocking mode (a pipe or terminal
// shared with another program) may refuse for now: tried again after a
// moment, as a blocking call would wait. -1 on failure, -4 on a broken pipe.
function nodeIo(write, fd, p, n, pos) {
  for (;;) {
    try {
      return write ? nodeFs.writeSync(fd, HEAPU8, p, n, pos)
                   : nodeFs.readSync(fd, HEAPU8, p, n, pos);
    } catch (e) {
      if (e.code === 'EAGAIN' || e.code === 'EINTR') { nodeSleep(2); continue; }
      // Where a native program dies of SIGPIPE, which node ignores.
      if (write && e.code === 'EPIPE') nodeDie(13);
      return nodeFailure(e);
    }
  }
}

// A read of the pack: at its offset, or where it is for a pipe (at < 0).
function nodeRead(fd, p, n, at) { return nodeIo(false, fd, p, n, at < 0 ? null : at); }

function nodeOpen(p, n, flags, mode) {
  try { return nodeFs.openSync(nodeBytes(p, n), flags, mode); } catch (e) { return nodeFailure(e); }
}

function nodeStat(fd) {
  try { return nodeFs.fstatSync(fd, {bigint: true}); } catch (e) { return null; }
}

// The device and file of the pack, never to be written over.
var nodePackId = null;
function nodeSame(st, id) { return st !== null && id !== null && st.dev === id.dev && st.ino === id.ino; }

// The program's arguments as the bytes they were given as, where the system
// says (Linux: /proc/self/cmdline), each ended by a NUL: node hands them to
// scripts decoded as UTF-8, a byte that is not UTF-8 lost. null elsewhere,
// or when node's own words can't be told from them.
var nodeArguments = null;
function nodeRawArgumentsLength() {
  nodeArguments = nodeRawArguments();
  return nodeArguments === null ? -1 : nodeArguments.length;
}
function nodeRawArgumentsCopy(to) { HEAPU8.set(nodeArguments, to); }
function nodeRawArguments() {
  var given = process.argv.slice(2);
  try {
    var words = nodeFs.readFileSync('/proc/self/cmdline');
    var parts = [];
    for (var at = 0; at < words.length;) {
      var end = words.indexOf(0, at);
      if (end < 0) end = words.length;
      parts.push(words.subarray(at, end));
      at = end + 1;
    }
    parts = parts.slice(parts.length - given.length);
    if (parts.length !== given.length) return null;
    for (var i = 0; i < given.length; i++)
      if (parts[i].toString('utf8') !== given[i]) return null;
    return Buffer.concat(parts.map(function (p) { return Buffer.concat([p, Buffer.alloc(1)]); }));
  } catch (e) {
    return null;
  }
}

// ---- The pack and the output files (files.cpp)

// 1 when the pack is a regular file, read at its offsets; 0 when it is a
// pipe or device, read as it comes; -1 when it can't be opened or is a
// directory.
var nodePackFd = -1;
function nodePackOpen(p, n) {
  var fd = nodeOpen(p, n, nodeC.O_RDONLY, 0);
  if (fd < 0) return -1;
  var st = nodeStat(fd);
  if (st === null || st.isDirectory()) {
    nodeClose(fd);
    return -1;
  }
  nodePackFd = fd;
  nodePackId = st;
  return st.isFile() ? 1 : 0;
}
function nodePackSize() { return nodePackId !== null ? Number(nodePackId.size) : 0; }
function nodeIsPack(fd) { return nodeSame(nodeStat(fd), nodePackId) ? 1 : 0; }

// 1 when closed, 0 when the system reported a failure.
function nodeClose(fd) {
  try { nodeFs.closeSync(fd); return 1; } catch (e) { return 0; }
}
// The folder of -d, made or taken, held as the current directory for the
// rest of the run: 1, or 0 where it can't be made or used. A link at its
// name is refused: what the directory entered is must be what lstat saw
// there, a real directory this program may write in. process.chdir takes
// text, so a name whose bytes are not UTF-8 can't be entered.
var nodeHeldGiven = null;
var nodeHeldReal = null;
function nodeDestFolder(p, n) {
  var path = nodeBytes(p, n);
  try { nodeFs.mkdirSync(path, 0o777); } catch (e) { }
  var was = null;
  try { was = process.cwd(); } catch (e) { }
  try {
    var st = nodeFs.lstatSync(path, {bigint: true});
    var text = path.toString('utf8');
    if (!st.isDirectory() || !Buffer.from(text, 'utf8').equals(path)) return 0;
    process.chdir(text);
    if (!nodeSame(nodeFs.statSync('.', {bigint: true}), st)) throw new Error('moved');
    nodeFs.accessSync('.', nodeC.W_OK | nodeC.X_OK);
    try { nodeHeldReal = nodeFs.realpathSync.native('.', {encoding: 'buffer'}); }
    catch (e) { nodeHeldReal = path; }
    nodeHeldGiven = path;
    nodeHeldWas = was;
    return 1;
  } catch (e) {
    try { if (was !== null) process.chdir(was); } catch (e2) { }
    return 0;
  }
}
// Back where the run started, for the next pack's path and folder.
var nodeHeldWas = null;
function nodeLeaveFolder() {
  try { if (nodeHeldWas !== null) process.chdir(nodeHeldWas); } catch (e) { }
  nodeHeldWas = null;
}
function nodeLexists(p, n) {
  try { nodeFs.lstatSync(nodeBytes(p, n)); return 1; } catch (e) { return 0; }
}
// A new file of our own, where nothing at all is at the path.
function nodeCreateNew(p, n) {
  return nodeOpen(p, n, nodeC.O_WRONLY | nodeC.O_CREAT | nodeC.O_EXCL | (nodeC.O_NOFOLLOW || 0), 0o666);
}
// What is at the path, opened for writing and never through a link; a FIFO
// without a reader doesn't hang the open (its writes wait, nodeIo).
function nodeOpenExisting(p, n, exclusive) {
  var flags = nodeC.O_WRONLY | nodeC.O_CREAT | (nodeC.O_NOFOLLOW || 0) | (nodeC.O_NONBLOCK || 0);
  return nodeOpen(p, n, flags | (exclusive ? nodeC.O_EXCL : 0), 0o666);
}
function nodeUnlink(p, n) {
  try { nodeFs.unlinkSync(nodeBytes(p, n)); return 1; } catch (e) { return 0; }
}
// 1 when emptied or no regular file, 0 on failure.
function nodeEmptyIfFile(fd) {
  try {
    if (nodeFs.fstatSync(fd).isFile()) nodeFs.ftruncateSync(fd, 0);
    return 1;
  } catch (e) { return 0; }
}
// The absolute path of an existing directory: the held folder's as it was
// found, else as the system says or, where it can't, put after the current
// directory. Its length; then copied to the program's memory. The system's
// own realpath: node's, in JavaScript, stops where the current directory's
// path is longer than PATH_MAX.
var nodeAbsolute = null;
function nodeAbsolutePathLength(p, n) {
  var dir = nodeBytes(p, n);
  if (nodeHeldGiven !== null && dir.equals(nodeHeldGiven)) {
    nodeAbsolute = nodeHeldReal;
  } else {
    try { nodeAbsolute = nodeFs.realpathSync.native(dir, {encoding: 'buffer'}); }
    catch (e) {
      try { nodeAbsolute = Buffer.from(require('path').resolve(dir.toString('utf8')), 'utf8'); }
      catch (e2) { nodeAbsolute = dir; }
    }
  }
  return nodeAbsolute.length;
}
function nodeAbsolutePathCopy(to) { HEAPU8.set(nodeAbsolute, to); }

// ---- Making a pack (making.cpp)

// What is at the path, a link followed: 0 nothing, 1 a file, 2 a folder,
// 3 anything else; a file's size then asked for.
var nodeKindStat = null;
function nodeKindOf(p, n) {
  try { nodeKindStat = nodeFs.statSync(nodeBytes(p, n), {bigint: true}); } catch (e) { return 0; }
  return nodeKindStat.isFile() ? 1 : nodeKindStat.isDirectory() ? 2 : 3;
}
function nodeKindSize() { return Number(nodeKindStat.size); }
function nodeIsLink(p, n) {
  try { return nodeFs.lstatSync(nodeBytes(p, n)).isSymbolicLink() ? 1 : 0; } catch (e) { return 0; }
}
function nodeSameFile(a, an, b, bn) {
  try {
    var sa = nodeFs.statSync(nodeBytes(a, an), {bigint: true});
    return nodeSame(nodeFs.statSync(nodeBytes(b, bn), {bigint: true}), sa) ? 1 : 0;
  } catch (e) { return 0; }
}

// A folder's names as their bytes, each ended by a NUL: their length, -1
// when it can't be read; then copied.
var nodeNames = null;
function nodeDirNamesLength(p, n) {
  try { nodeNames = nodeFs.readdirSync(nodeBytes(p, n), {encoding: 'buffer'}); } catch (e) { return -1; }
  nodeNames = Buffer.concat(nodeNames.map(function (b) { return Buffer.concat([b, Buffer.alloc(1)]); }));
  return nodeNames.length;
}
function nodeDirNamesCopy(to) { HEAPU8.set(nodeNames, to); }

// The file being read, read as it comes: 1 when opened.
var nodeInputFd = -1;
function nodeInputOpen(p, n) {
  nodeInputFd = nodeOpen(p, n, nodeC.O_RDONLY, 0);
  return nodeInputFd >= 0 ? 1 : 0;
}
function nodeInputRead(to, n) { return nodeIo(false, nodeInputFd, to, n, null); }
function nodeInputClose() {
  if (nodeInputFd >= 0) nodeClose(nodeInputFd);
  nodeInputFd = -1;
}

// The temporary file beside the new pack, made under a name no file has
// (O_EXCL, a new name tried where one is there); the mode any new file
// gets. The ending signals are caught from then on. 1 when made.
var nodeTempFd = -1;
var nodeTempPath = null;
function nodeNewPackBegin(p, n) {
  var path = nodeBytes(p, n);
  var flags = nodeC.O_WRONLY | nodeC.O_CREAT | nodeC.O_EXCL | (nodeC.O_NOFOLLOW || 0);
  for (var tries = 0; tries < 100; tries++) {
    var name = Buffer.concat([path, Buffer.from('.tolvex-' + require('crypto').randomBytes(6).toString('hex'))]);
    try {
      nodeTempFd = nodeFs.openSync(name, flags, 0o666);
    } catch (e) {
      if (e.code === 'EEXIST') continue;
      return 0;
    }
    nodeTempPath = name;
    nodeCatch(true);
    return 1;
  }
  return 0;
}
function nodeNewPackWrite(p, n) { return nodeTempFd >= 0 ? nodeIo(true, nodeTempFd, p, n, null) : -1; }

// Flushed to the disk, then given the pack's name: renamed over it with
// replace; without, linked to it, which fails where anything came to the
// path meanwhile, and its own name removed. 1 when the pack is there; on
// failure the temporary file is gone.
function nodeNewPackCommit(p, n, replace) {
  var path = nodeBytes(p, n);
  var fd = nodeTempFd;
  nodeTempFd = -1;
  var ok = false;
  try {
    nodeFs.fsyncSync(fd);
    var closing = fd;
    fd = -1;
    nodeFs.closeSync(closing);
    if (replace) {
      nodeFs.renameSync(nodeTempPath, path);
    } else {
      nodeFs.linkSync(nodeTempPath, path);
      try { nodeFs.unlinkSync(nodeTempPath); } catch (e) { }
    }
    ok = true;
  } catch (e) {
    if (fd >= 0) nodeClose(fd);
  }
  if (ok) {
    nodeSyncFolderOf(path);
  } else {
    try { nodeFs.unlinkSync(nodeTempPath); } catch (e) { }
  }
  nodeTempPath = null;
  nodeCatch(false);
  return ok ? 1 : 0;
}

// The folder's own entry made lasting too, so the rename survives a crash
// (not on Windows, whose folders can't be opened).
function nodeSyncFolderOf(path) {
  var text = path.toString('latin1');
  var cut = Math.max(text.lastIndexOf('/'), nodeWindows ? text.lastIndexOf('\\') : -1);
  var dir = cut < 0 ? Buffer.from('.') : cut === 0 ? Buffer.from('/') : path.subarray(0, cut);
  try {
    var fd = nodeFs.openSync(dir, nodeC.O_RDONLY);
    try { nodeFs.fsyncSync(fd); } finally { nodeFs.closeSync(fd); }
  } catch (e) { }
}

// The end of the program or a failure: the file being read closed, the
// temporary file of a pack not committed removed.
function nodeNewPackDiscard() {
  nodeInputClose();
  if (nodeTempFd >= 0) nodeClose(nodeTempFd);
  nodeTempFd = -1;
  if (nodeTempPath !== null) {
    try { nodeFs.unlinkSync(nodeTempPath); } catch (e) { }
  }
  nodeTempPath = null;
  nodeCatch(false);
}

// While a pack is written: a turn of node's loop, where an ending signal
// that came runs the program's handler (nodeOnSignal).
async function nodeTakeSignals() {
  if (nodeCaught) await nodeTurn();
}

// ---- The terminal

function nodeIsatty(fd) { return nodeTty.isatty(fd) ? 1 : 0; }
// The controlling terminal, opened; -1 when there is none.
function nodeOpenTty(rw) {
  if (nodeWindows) return -1;
  try {
    return nodeFs.openSync('/dev/tty', (rw ? nodeC.O_RDWR : nodeC.O_WRONLY) | nodeC.O_NOCTTY);
  } catch (e) { return -1; }
}
function nodeSameTerminal(a, b) {
  var da = nodeTerminalDevice(a);
  return da !== null && da === nodeTerminalDevice(b) ? 1 : 0;
}

// A terminal's device number, the controlling terminal's own for /dev/tty,
// which the system knows under another number (Linux: /proc/self/stat).
function nodeTerminalDevice(fd) {
  var st = nodeStat(fd);
  if (st === null || !nodeTty.isatty(fd)) return null;
  try {
    if (st.rdev === nodeFs.statSync('/dev/tty', {bigint: true}).rdev) {
      var stat = nodeFs.readFileSync('/proc/self/stat', 'latin1');
      return BigInt(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[4]);
    }
  } catch (e) { /* no such file: the number as it is */ }
  return st.rdev;
}

// The raw mode of a wait, set through a tty stream on the terminal opened
// once more: the stream's descriptor is non-blocking, the program's own one
// stays as it was. 'stdin' for standard input's terminal.
var nodeRawStreams = {};
var nodeRawOn = null;
function nodeRawStream(which) {
  if (!(which in nodeRawStreams)) {
    var s = null;
    try {
      if (nodeWindows) {
        s = which === 'stdin' ? {stream: process.stdin, fd: -1} : null;
      } else {
        var fd = nodeFs.openSync(which === 'stdin' ? '/dev/stdin' : '/dev/tty',
                                 nodeC.O_RDONLY | nodeC.O_NOCTTY);
        s = {stream: new nodeTty.ReadStream(fd), fd: fd};
      }
    } catch (e) { s = null; }
    nodeRawStreams[which] = s;
  }
  return nodeRawStreams[which];
}

// 1 when the terminal of standard input (fromStdin) or the controlling
// one is in raw mode, 0 when it can't be.
function nodeRawBegin(fromStdin) {
  var s = nodeRawStream(fromStdin ? 'stdin' : 'tty');
  if (s === null) return 0;
  try { s.stream.setRawMode(true); } catch (e) { return 0; }
  nodeRawOn = s;
  return 1;
}

function nodeRawEnd() {
  if (nodeRawOn === null) return;
  try { nodeRawOn.stream.setRawMode(false); } catch (e) { }
  nodeRawOn = null;
}

// One byte from the raw terminal if one is there: the byte, -2 when none
// is, -1 at the end or on failure.
var nodeOne = Buffer.alloc(1);
function nodeTryByte() {
  if (nodeRawOn === null || nodeRawOn.fd < 0) return -1;
  try {
    return nodeFs.readSync(nodeRawOn.fd, nodeOne, 0, 1, null) === 1 ? nodeOne[0] : -1;
  } catch (e) {
    return e.code === 'EAGAIN' || e.code === 'EINTR' ? -2 : -1;
  }
}

// What was typed before a wait is read this way and dropped.
function nodeDropTyped() {
  while (nodeTryByte() >= 0) { }
}

// The program's handler of the ending signals (a function of its table),
// run when one comes during a question, from its raw mode on, or while a
// pack is written: node's event loop turns while the wait for a key sleeps
// and between the pack's files and blocks (Asyncify), and only then. A
// stop from outside gives the shell the terminal as it was, and the wait
// goes on raw once continued.
var nodeEnding = 0;
function nodeCatchEnding(handler) { nodeEnding = handler; }
var nodeSignalNumbers = {SIGHUP: 1, SIGINT: 2, SIGQUIT: 3, SIGTERM: 15};
function nodeOnSignal(name) {
  nodeCatch(false);
  wasmTable.get(nodeEnding)(nodeSignalNumbers[name]);
}
function nodeOnStop() {
  var raw = nodeRawOn;
  nodeRawEnd();
  process.removeListener('SIGTSTP', nodeOnStop);
  process.kill(process.pid, 'SIGTSTP');  // returns once continued
  process.on('SIGTSTP', nodeOnStop);
  if (raw !== null && nodeRawBack(raw)) nodeRawOn = raw;
}
// Continued after a stop, the terminal may have been set back by the shell:
// raw again, the stream's mode set anew (it would not set the same one).
function nodeRawBack(raw) {
  try { raw.stream.setRawMode(false); raw.stream.setRawMode(true); return true; } catch (e) { return false; }
}
function nodeOnContinue() {
  if (nodeRawOn !== null) nodeRawBack(nodeRawOn);
}
var nodeCaught = false;
function nodeCatch(on) {
  on = on ? true : false;
  if (nodeWindows || on === nodeCaught) return;
  nodeCaught = on;
  for (var name in nodeSignalNumbers) {
    if (on) process.on(name, nodeOnSignal); else process.removeListener(name, nodeOnSignal);
  }
  if (on) {
    process.on('SIGTSTP', nodeOnStop);
    process.on('SIGCONT', nodeOnContinue);
  } else {
    process.removeListener('SIGTSTP', nodeOnStop);
    process.removeListener('SIGCONT', nodeOnContinue);
  }
}

// One turn of node's event loop, in which a signal that came is taken.
function nodeTurn() { return new Promise(function (go) { setImmediate(go); }); }

// The end of a question's catch, after a last turn of the loop: a signal
// that came while a key already waiting was read is taken, not dropped.
async function nodeCatchEnd() {
  if (nodeCaught) await nodeTurn();
  nodeCatch(false);
}

// A key from the raw terminal, within ms milliseconds (no limit when ms is
// negative): the byte, or -1 at the end, on failure or when none came.
async function nodeKey(ms) {
  // Windows' console in its raw mode, read as it comes (not tried there).
  if (nodeRawOn !== null && nodeRawOn.fd < 0) return nodeByte(0);
  var end = Date.now() + ms;
  await nodeTurn();
  for (;;) {
    var c = nodeTryByte();
    if (c !== -2) return c;
    if (ms >= 0 && Date.now() >= end) return -1;
    await new Promise(function (go) { setTimeout(go, ms >= 0 ? 2 : 10); });
  }
}

// One byte of input, waiting for it; -1 at the end or on failure.
function nodeByte(fd) {
  for (;;) {
    try {
      return nodeFs.readSync(fd, nodeOne, 0, 1, null) === 1 ? nodeOne[0] : -1;
    } catch (e) {
      if (e.code === 'EAGAIN' || e.code === 'EINTR') { nodeSleep(5); continue; }
      return -1;
    }
  }
}

function nodeWriteText(fd, text) {
  var b = Buffer.from(text, 'utf8');
  for (var done = 0; done < b.length;) {
    try { done += nodeFs.writeSync(fd, b, done, b.length - done); }
    catch (e) { if (e.code === 'EAGAIN' || e.code === 'EINTR') { nodeSleep(2); continue; } return; }
  }
}

// The end of the process: the terminal put back first, then the status;
// node leaves the terminal as it found it too.
function nodeExit(status) {
  nodeRawEnd();
  process.exit(status);
}

// Ends the process as the signal would: node's own handlers of SIGINT and
// SIGTERM put the terminal back and die of it, and the others end it by
// their default action; SIGPIPE, which node ignores, as its status.
function nodeDie(sig) {
  nodeRawEnd();
  nodeCatch(false);
  var name = {1: 'SIGHUP', 2: 'SIGINT', 3: 'SIGQUIT', 15: 'SIGTERM'}[sig];
  if (name !== undefined && !nodeWindows) process.kill(process.pid, name);
  process.exit(128 + sig);
}

// Held, the run ends with one line on the controlling terminal and a wait
// for one key there, read raw on node's event loop, so that an ending signal
// can end the wait with the run's status. Keys typed before the line don't
// count; a function or cursor key is one key, the rest of its sequence
// dropped with it.
function nodeHold(status, line) {
  var fd = -1, s = null;
  try {
    fd = nodeFs.openSync('/dev/tty', nodeC.O_RDWR | nodeC.O_NOCTTY);
    if (nodeTty.isatty(fd)) {
      s = new nodeTty.ReadStream(fd);
      s.setRawMode(true);
    }
  } catch (e) { s = null; }
  if (s === null) nodeExit(status);
  nodeRawOn = {stream: s, fd: fd};
  for (var name in nodeSignalNumbers)
    process.on(name, function () { nodeRawEnd(); process.exit(status); });
  nodeDropTyped();
  nodeWriteText(fd, line);
  var done = false;
  var end = function () {
    nodeRawEnd();
    nodeWriteText(fd, '\r\n');
    process.exit(status);
  };
  s.on('data', function (chunk) {
    if (done) return;
    done = true;
    if (chunk[0] === 0x1b && chunk.length === 1) setTimeout(end, 50); else end();
  });
  s.resume();
}
