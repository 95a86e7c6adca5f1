// A ZIP file put together as a Blob, so that the bytes of large files stay
// in the browser's blob storage, not in this script's memory. Each file is
// deflated by the browser's own CompressionStream, and stored where that
// does not make it smaller. Without ZIP64, a file or the whole ZIP must stay
// below 4 GiB and the count below 65,536; past that the writer refuses.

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

const stored = 0, deflate = 8;
// Files deflated at once: enough to hide each stream's start-up on small
// files, few enough to bound what waits in memory.
const deflatesAtOnce = 8;

// Bytes deflate into bytes, a Blob into a Blob.
async function deflated(data) {
  if (data instanceof Blob)
    return new Response(data.stream().pipeThrough(new CompressionStream('deflate-raw'))).blob();
  const deflater = new CompressionStream('deflate-raw');
  const writer = deflater.writable.getWriter();
  writer.write(data);
  writer.close();
  return new Uint8Array(await new Response(deflater.readable).arrayBuffer());
}

const sizeOf = (data) => (data instanceof Blob ? data.size : data.length);

class ZipWriter {
  constructor(date = new Date()) {
    this.entries = [];
    this.running = [];
    // MS-DOS date and time; seconds in steps of two.
    this.time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
    this.date = ((Math.max(date.getFullYear(), 1980) - 1980) << 9) |
      ((date.getMonth() + 1) << 5) | date.getDate();
  }

  // `name`: the entry's path as bytes, '/' between components; `data`: a
  // Blob or bytes.
  async add(name, data, crc) {
    const size = sizeOf(data);
    const entry = this.entry(name, size, crc);
    entry.data = data;
    // Of the two, only the smaller is kept.
    const work = size === 0 ? Promise.resolve() : deflated(data).then((p) => {
      if (sizeOf(p) < size) {
        entry.packed = p;
        entry.data = null;
      }
    });
    this.running.push(work);
    if (this.running.length >= deflatesAtOnce) await this.running.shift();
  }

  // A file deflated already: `packed`, a Blob; or, where that was null,
  // stored as `data`.
  addMade(name, size, crc, packed, data) {
    const entry = this.entry(name, size, crc);
    if (packed) entry.packed = packed;
    else entry.data = data;
  }

  entry(name, size, crc) {
    if (this.entries.length === 0xFFFF) throw new Error('more files than a ZIP file can hold');
    if (size >= 0xFFFFFFFF) throw new Error('a file of 4 GiB or more, beyond what a ZIP file can hold');
    const entry = { name, data: null, size, crc, packed: null };
    this.entries.push(entry);
    return entry;
  }

  async finish() {
    await Promise.all(this.running);
    this.running = [];
    const parts = [], central = [];
    let offset = 0;
    for (const e of this.entries) {
      const body = e.packed || e.data;
      const method = e.packed ? deflate : stored;
      const bodySize = sizeOf(body);
      if (offset + 30 + e.name.length + bodySize >= 0xFFFFFFFF)
        throw new Error('more than 4 GiB, beyond what a ZIP file can hold');
      const local = this.header(0x04034B50, 30, e, method, bodySize);
      const c = this.header(0x02014B50, 46, e, method, bodySize);
      new DataView(c.buffer).setUint32(42, offset, true);
      parts.push(local, body);
      central.push(c);
      offset += local.length + bodySize;
    }
    let size = 0;
    for (const c of central) size += c.length;
    if (offset + size + 22 > 0xFFFFFFFF) throw new Error('more than 4 GiB, beyond what a ZIP file can hold');
    const end = new Uint8Array(22);
    const v = new DataView(end.buffer);
    v.setUint32(0, 0x06054B50, true);
    v.setUint16(8, central.length, true);
    v.setUint16(10, central.length, true);
    v.setUint32(12, size, true);
    v.setUint32(16, offset, true);
    return new Blob([...parts, ...central, end], { type: 'application/zip' });
  }

  // A local header (30 bytes) or a central one (46), no flags.
  header(signature, fixed, entry, method, packedSize) {
    const h = new Uint8Array(fixed + entry.name.length);
    const v = new DataView(h.buffer);
    // Version 1.0 stores; deflating needs 2.0.
    const version = method === deflate ? 20 : 10;
    v.setUint32(0, signature, true);
    let at = 4;
    if (fixed === 46) { v.setUint16(at, version, true); at += 2; } // made by: MS-DOS
    v.setUint16(at, version, true); // needed to extract
    v.setUint16(at + 4, method, true);
    v.setUint16(at + 6, this.time, true);
    v.setUint16(at + 8, this.date, true);
    v.setUint32(at + 10, entry.crc, true);
    v.setUint32(at + 14, packedSize, true);
    v.setUint32(at + 18, entry.size, true);
    v.setUint16(at + 22, entry.name.length, true);
    h.set(entry.name, fixed);
    return h;
  }
}
