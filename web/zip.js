// The records of the zip a run makes, which the worker writes as the run
// goes: stored entries (the files are kept as they are), their CRC-32
// given, UTF-8 names with the flag that says so, and the ZIP64 records
// wherever a size, an offset or the count needs them. Every name is a base
// name: nothing in the zip reaches outside it.

function zipDosTime(d) {
  return {
    time: (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1),
    date: (Math.max(d.getFullYear() - 1980, 0) << 9) | ((d.getMonth() + 1) << 5) | d.getDate(),
  };
}

// Little-endian fields of 2, 4 or 8 bytes, and byte strings, one after
// another.
// The bytes are set one by one: a DataView and BigInt for each field
// cost more than the rest of a small file's way into the zip.
function zipFields(list) {
  let n = 0;
  for (let i = 0; i < list.length; i++) n += list[i][0];
  const out = new Uint8Array(n);
  let at = 0;
  for (let i = 0; i < list.length; i++) {
    const size = list[i][0];
    const value = list[i][1];
    if (value instanceof Uint8Array) {
      out.set(value, at);
    } else {
      // Sizes and offsets are below 2^53: the high half of 8 bytes by division.
      let low = value % 0x100000000;
      let high = size === 8 ? Math.floor(value / 0x100000000) : 0;
      for (let k = 0; k < size; k++) {
        out[at + k] = k < 4 ? low & 0xff : high & 0xff;
        if (k < 4) low >>>= 8;
        else high >>>= 8;
      }
    }
    at += size;
  }
  return out;
}

const zipMax32 = 0xffffffff;

// The local header of an entry {utf8, size, crc}; when: {time, date}. One
// of a file being written is made with size and crc 0 and filled in at its
// end (the CRC-32 and the sizes at 14, 12 bytes); a file of 4 GiB or more
// needs a wider one, with the ZIP64 field.
function zipLocalHeader(e, when) {
  const big = e.size >= zipMax32;
  return zipFields([
    [4, 0x04034b50], [2, big ? 45 : 20], [2, 0x0800], [2, 0], [2, when.time], [2, when.date],
    [4, e.crc], [4, big ? zipMax32 : e.size], [4, big ? zipMax32 : e.size],
    [2, e.utf8.length], [2, big ? 20 : 0], [e.utf8.length, e.utf8],
    ...(big ? [[2, 1], [2, 16], [8, e.size], [8, e.size]] : []),
  ]);
}

// The CRC-32 and the two sizes of a local header, at its byte 14.
function zipSizes(e) {
  const big = e.size >= zipMax32;
  return zipFields([[4, e.crc], [4, big ? zipMax32 : e.size], [4, big ? zipMax32 : e.size]]);
}

// The central directory and the end records, for the entries
// [{utf8, size, crc, offset}] in their order, the directory starting at
// dirStart.
function zipDirectory(entries, dirStart, when) {
  const central = [];
  let dirSize = 0;
  for (const e of entries) {
    const big = e.size >= zipMax32;
    const far = e.offset >= zipMax32;
    // The ZIP64 field holds just the values too large for their own place,
    // in this order.
    const wide = [];
    if (big) wide.push([8, e.size], [8, e.size]);
    if (far) wide.push([8, e.offset]);
    const extra = wide.length > 0 ? [[2, 1], [2, wide.length * 8], ...wide] : [];
    const c = zipFields([
      [4, 0x02014b50], [2, 0x0300 | 45], [2, big || far ? 45 : 20], [2, 0x0800], [2, 0],
      [2, when.time], [2, when.date], [4, e.crc], [4, big ? zipMax32 : e.size], [4, big ? zipMax32 : e.size],
      [2, e.utf8.length], [2, wide.length > 0 ? 4 + wide.length * 8 : 0], [2, 0], [2, 0], [2, 0],
      [4, 0o100644 * 0x10000], [4, far ? zipMax32 : e.offset], [e.utf8.length, e.utf8], ...extra,
    ]);
    central.push(c);
    dirSize += c.length;
  }
  const count = entries.length;
  if (count >= 0xffff || dirStart >= zipMax32 || dirSize >= zipMax32) {
    central.push(zipFields([
      [4, 0x06064b50], [8, 44], [2, 0x0300 | 45], [2, 45], [4, 0], [4, 0],
      [8, count], [8, count], [8, dirSize], [8, dirStart],
    ]));
    central.push(zipFields([[4, 0x07064b50], [4, 0], [8, dirStart + dirSize], [4, 1]]));
  }
  central.push(zipFields([
    [4, 0x06054b50], [2, 0], [2, 0], [2, Math.min(count, 0xffff)], [2, Math.min(count, 0xffff)],
    [4, Math.min(dirSize, zipMax32)], [4, Math.min(dirStart, zipMax32)], [2, 0],
  ]));
  let n = 0;
  for (const c of central) n += c.length;
  const out = new Uint8Array(n);
  let at = 0;
  for (const c of central) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}
