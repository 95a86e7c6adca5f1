// A ZIP file of stored entries, put together as a Blob so that the files'
// bytes stay in the browser's blob storage, not in this script's memory.
// Without ZIP64, a file or the whole ZIP must stay below 4 GiB and the count
// below 65,536; past that the writer refuses.

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let i = 0; i < 256; i++) {
    let c = i;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    t[i] = c >>> 0;
  }
  return t;
})();

// The ZIP's CRC-32, carried on over `bytes`: start from 0.
function crc32(crc, bytes) {
  let c = ~crc >>> 0;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return ~c >>> 0;
}

class ZipWriter {
  constructor(date = new Date()) {
    this.parts = [];
    this.central = [];
    this.offset = 0;
    // MS-DOS date and time; seconds in steps of two.
    this.time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
    this.date = ((Math.max(date.getFullYear(), 1980) - 1980) << 9) |
      ((date.getMonth() + 1) << 5) | date.getDate();
  }

  // `name`: the entry's path as bytes, '/' between components.
  add(name, data, crc) {
    const limit = 0xFFFFFFFF;
    if (this.central.length === 0xFFFF) throw new Error('more files than a ZIP file can hold');
    if (data.size >= limit || this.offset + 30 + name.length + data.size >= limit)
      throw new Error('more than 4 GiB, beyond what a ZIP file can hold');
    const local = this.header(0x04034B50, 30, name, data.size, crc);
    const central = this.header(0x02014B50, 46, name, data.size, crc);
    new DataView(central.buffer).setUint32(42, this.offset, true);
    this.parts.push(local, data);
    this.central.push(central);
    this.offset += local.length + data.size;
  }

  finish() {
    let size = 0;
    for (const c of this.central) size += c.length;
    const end = new Uint8Array(22);
    const v = new DataView(end.buffer);
    v.setUint32(0, 0x06054B50, true);
    v.setUint16(8, this.central.length, true);
    v.setUint16(10, this.central.length, true);
    v.setUint32(12, size, true);
    v.setUint32(16, this.offset, true);
    return new Blob([...this.parts, ...this.central, end], { type: 'application/zip' });
  }

  // A local header (30 bytes) or a central one (46), stored, no flags.
  header(signature, fixed, name, size, crc) {
    const h = new Uint8Array(fixed + name.length);
    const v = new DataView(h.buffer);
    v.setUint32(0, signature, true);
    let at = 4;
    if (fixed === 46) { v.setUint16(at, 10, true); at += 2; } // made by: MS-DOS, 1.0
    v.setUint16(at, 10, true); // needed to extract: 1.0
    v.setUint16(at + 4, 0, true); // stored
    v.setUint16(at + 6, this.time, true);
    v.setUint16(at + 8, this.date, true);
    v.setUint32(at + 10, crc, true);
    v.setUint32(at + 14, size, true);
    v.setUint32(at + 18, size, true);
    v.setUint16(at + 22, name.length, true);
    h.set(name, fixed);
    return h;
  }
}
