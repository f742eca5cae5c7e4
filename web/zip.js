// The zip of the files a run made: stored entries (the files are kept as
// they are), their CRC-32 given, UTF-8 names with the flag that says so,
// and the ZIP64 records wherever a size, an offset or the count needs them.
// Every name is a base name: nothing in the zip reaches outside it.

function dosTime(d) {
  return {
    time: (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1),
    date: (Math.max(d.getFullYear() - 1980, 0) << 9) | ((d.getMonth() + 1) << 5) | d.getDate(),
  };
}

// Little-endian fields of 2, 4 or 8 bytes, and byte strings, one after
// another.
function fields(list) {
  let n = 0;
  for (const [size] of list) n += size;
  const out = new Uint8Array(n);
  const view = new DataView(out.buffer);
  let at = 0;
  for (const [size, value] of list) {
    if (value instanceof Uint8Array) out.set(value, at);
    else if (size === 2) view.setUint16(at, value, true);
    else if (size === 4) view.setUint32(at, value, true);
    else view.setBigUint64(at, BigInt(value), true);
    at += size;
  }
  return out;
}

const max32 = 0xffffffff;

// entries: [{name, blob, size, crc}] in the order made; when: a Date.
function makeZip(entries, when) {
  const utf8 = new TextEncoder();
  const { time, date } = dosTime(when);
  const parts = [];
  const central = [];
  let offset = 0;
  for (const e of entries) {
    const name = utf8.encode(e.name);
    const big = e.size >= max32;
    const far = offset >= max32;
    const local = fields([
      [4, 0x04034b50], [2, big ? 45 : 20], [2, 0x0800], [2, 0], [2, time], [2, date],
      [4, e.crc], [4, big ? max32 : e.size], [4, big ? max32 : e.size],
      [2, name.length], [2, big ? 20 : 0], [name.length, name],
      ...(big ? [[2, 1], [2, 16], [8, e.size], [8, e.size]] : []),
    ]);
    // The central record's ZIP64 field holds just the values too large for
    // their own place, in this order.
    const wide = [];
    if (big) wide.push([8, e.size], [8, e.size]);
    if (far) wide.push([8, offset]);
    const extra = wide.length > 0 ? [[2, 1], [2, wide.length * 8], ...wide] : [];
    central.push(fields([
      [4, 0x02014b50], [2, 0x0300 | 45], [2, big || far ? 45 : 20], [2, 0x0800], [2, 0],
      [2, time], [2, date], [4, e.crc], [4, big ? max32 : e.size], [4, big ? max32 : e.size],
      [2, name.length], [2, wide.length > 0 ? 4 + wide.length * 8 : 0], [2, 0], [2, 0], [2, 0],
      [4, 0o100644 * 0x10000], [4, far ? max32 : offset], [name.length, name], ...extra,
    ]));
    parts.push(local, e.blob);
    offset += local.length + e.size;
  }
  const dirStart = offset;
  let dirSize = 0;
  for (const c of central) dirSize += c.length;
  parts.push(...central);
  const count = entries.length;
  if (count >= 0xffff || dirStart >= max32 || dirSize >= max32) {
    parts.push(fields([
      [4, 0x06064b50], [8, 44], [2, 0x0300 | 45], [2, 45], [4, 0], [4, 0],
      [8, count], [8, count], [8, dirSize], [8, dirStart],
    ]));
    parts.push(fields([[4, 0x07064b50], [4, 0], [8, dirStart + dirSize], [4, 1]]));
  }
  parts.push(fields([
    [4, 0x06054b50], [2, 0], [2, 0], [2, Math.min(count, 0xffff)], [2, Math.min(count, 0xffff)],
    [4, Math.min(dirSize, max32)], [4, Math.min(dirStart, max32)], [2, 0],
  ]));
  return new Blob(parts, { type: 'application/zip' });
}
