/*
 * Builds archives from the inside out: packed entries first, then a directory that points at them,
 * then the whole file around both. Sizes, offsets and checksums are computed from the bytes given,
 * except where a test sets its own in Method2 to get a damaged entry.
 */
#include "support/test_archive.h"

#include <cstdio>

#include "format/signature.h"
#include "pack/archive_format.h"
#include "pack/crc.h"
#include "support/test_stream.h"

namespace testarchive {

using pack::put16;
using pack::put32;

uint16_t crc16(const Bytes& data) { return pack::crc16(0, data.data(), data.size()); }

Bytes stored(const Bytes& data) {
    Bytes b = pack::storedHeader(uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes method2(const Method2& m) {
    // A negative field means "work it out", so 0 can still be planted as a wrong CRC or size.
    Bytes b = pack::method2Header(
        {m.unpackedSize >= 0 ? uint32_t(m.unpackedSize) : uint32_t(m.data.size()),
         uint32_t(m.stream.size()), m.unpackedCrc >= 0 ? uint16_t(m.unpackedCrc) : crc16(m.data),
         m.packedCrc >= 0 ? uint16_t(m.packedCrc) : crc16(m.stream), m.chunkCount});
    b.insert(b.end(), m.stream.begin(), m.stream.end());
    return b;
}

Bytes packed(const Bytes& data, int chunkOutput) {
    Method2 m;
    m.data = data;
    m.stream = teststream::encode(data, chunkOutput);
    return method2(m);
}

Bytes directory(const std::vector<Entry>& entries, uint32_t dataStart) {
    Bytes d;
    uint32_t offset = dataStart;
    for (const Entry& e : entries) {
        size_t at = d.size();
        // Holds the place of the next record's position, which is known only once this record is
        // complete.
        put16(d, 0);
        d.insert(d.end(), e.dirName.begin(), e.dirName.end());
        d.push_back(0);
        for (const File& f : e.files) {
            d.insert(d.end(), f.name.begin(), f.name.end());
            d.push_back(0);
            put32(d, offset);
            // Runs on across all records: with data from 100, entries of 9 bytes stand at 100, 109
            // and so on.
            offset += uint32_t(f.entry.size());
        }
        d.push_back(0);
        // Counted from the header, 8 bytes before the directory. A root record with one file "A"
        // takes 2 + 1 + 6 + 1 = 10 bytes, so the next is at 18.
        uint32_t next = uint32_t(8 + d.size());
        d[at] = uint8_t(next >> 8);
        d[at + 1] = uint8_t(next);
    }
    return d;
}

Bytes archive(const Bytes& stub, const std::vector<Entry>& entries) {
    // A trial directory, built for its length alone: offsets take the same room whatever their
    // value, so the second one is as long and can carry the real offsets.
    Bytes dirProbe = directory(entries, 0);
    uint32_t headerOffset = uint32_t(stub.size());
    Bytes dir = directory(entries, headerOffset + 8 + uint32_t(dirProbe.size()));
    Bytes b = stub;
    b.resize(b.size() + format::archiveMagicSize);
    format::writeArchiveMagic(&b[stub.size()]);
    put16(b, uint32_t(8 + dir.size()));
    put16(b, crc16(dir));
    b.insert(b.end(), dir.begin(), dir.end());
    // Must keep the order in which directory() counted the offsets.
    for (const Entry& e : entries)
        for (const File& f : e.files) b.insert(b.end(), f.entry.begin(), f.entry.end());
    put32(b, headerOffset);
    return b;
}

std::vector<File> numberedFiles(int count, int digits) {
    std::vector<File> files;
    for (int i = 0; i < count; i++) {
        char name[32];
        // Width 0 pads nothing, giving F7.TXT; width 3 gives F007.TXT.
        std::snprintf(name, sizeof name, "F%0*d.TXT", digits, i);
        files.push_back({name, stored(text("f"))});
    }
    return files;
}

} // namespace testarchive
