// The folder the person picked, as a run's worker writes into it
// (FileSystemDirectoryHandle): the names in it by their folded form, read
// once, then kept up with the files this run makes; the one file being
// written, through a stream; and the files made.
/* global outputCreate, outputFolded */

const folderWriter = (() => {
  let folder = null;
  let pack = null; // the File being extracted
  let inFolder = null;
  let writable = null;
  const made = new Map(); // the files this run made there, by their folded names
  let writing = null;

  function begin(handle, packFile) {
    folder = handle;
    pack = packFile;
  }

  async function folderNames() {
    if (inFolder === null) {
      inFolder = new Map();
      for await (const handle of folder.values())
        inFolder.set(outputFolded(handle.name), { name: handle.name, kind: handle.kind });
    }
    return inFolder;
  }

  // What is in the folder under the name, in any case: the exact name is
  // looked up each time, so a file made there since the listing counts too.
  async function entry(name) {
    for (const kind of ['file', 'directory']) {
      try {
        if (kind === 'file') await folder.getFileHandle(name);
        else await folder.getDirectoryHandle(name);
        (await folderNames()).set(outputFolded(name), { name, kind });
        return { name, kind };
      } catch (e) {
        // not there as that kind, or not a name the browser allows
      }
    }
    return (await folderNames()).get(outputFolded(name)) || null;
  }

  // The pack itself may stand in the picked folder: the same name, size and
  // time of change mean it is the pack, which is never written over.
  async function isPack(there) {
    if (outputFolded(there.name) !== outputFolded(pack.name)) return false;
    try {
      const f = await (await folder.getFileHandle(there.name)).getFile();
      return f.size === pack.size && f.lastModified === pack.lastModified;
    } catch (e) {
      return false;
    }
  }

  async function exists(name) {
    return (await entry(name)) !== null;
  }

  async function create(name, replace) {
    const there = await entry(name);
    if (there !== null && !replace) return outputCreate.inTheWay;
    if (there !== null && there.kind !== 'file') return outputCreate.notCreated;
    if (there !== null && (await isPack(there))) return outputCreate.isThePack;
    // A file there in another case keeps its name, as a system that
    // ignores case keeps it.
    const as = there !== null ? there.name : name;
    try {
      const handle = await folder.getFileHandle(as, { create: true });
      writable = await handle.createWritable();
    } catch (e) {
      return outputCreate.notCreated;
    }
    const key = outputFolded(as);
    (await folderNames()).set(key, { name: as, kind: 'file' });
    if (!made.has(key)) made.set(key, { name: as, size: 0 });
    made.get(key).size = 0;
    writing = made.get(key);
    return outputCreate.created;
  }

  // The count written: all of the bytes, or none.
  async function write(bytes) {
    try {
      await writable.write(bytes);
      writing.size += bytes.length;
      return bytes.length;
    } catch (e) {
      return 0;
    }
  }

  async function close() {
    const w = writable;
    writable = null;
    try {
      await w.close();
      return true;
    } catch (e) {
      return false;
    }
  }

  // How many files were made, and the first of them, at most `most`.
  function files(most) {
    const list = [];
    for (const f of made.values()) {
      if (list.length === most) break;
      list.push({ name: f.name, size: f.size });
    }
    return { count: made.size, list };
  }

  return { begin, exists, create, write, close, files };
})();
