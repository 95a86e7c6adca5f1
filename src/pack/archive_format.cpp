/*
 * Builds in memory the archive header with its directory, and the headers that describe a file's
 * data. directoryFit computes the size archiveDirectory will produce, so a list that is too large
 * is rejected before any byte is built. Both start a new entry when dirName changes, so files of
 * one directory must be adjacent to share an entry.
 */
#include "pack/archive_format.h"

#include "format/big_endian.h"
#include "format/signature.h"
#include "pack/crc.h"
#include "pack/error.h"

namespace pack {

void put16(Bytes& b, uint32_t v) {
    b.resize(b.size() + 2);
    format::write16(&b[b.size() - 2], uint16_t(v));
}

void put32(Bytes& b, uint32_t v) {
    b.resize(b.size() + 4);
    format::write32(&b[b.size() - 4], v);
}

DirectoryFit directoryFit(const std::vector<InputFile>& files) {
    // An entry: its size, its name and a NUL, its records, a NUL at its end;
    // a record: the file's name, a NUL and its data offset. The root entry
    // stands first even when no file lies in the root.
    DirectoryFit d = {archiveHeaderSize + 2 + 1 + 1, 0};
    for (size_t i = 0; i < files.size(); i++) {
        // The first file is compared with the root's empty name, as the root entry is already
        // counted. "A.TXT" in the root adds 5 + 1 + 4 = 10 bytes; "B" in "DOCS\" then adds 9 for
        // the entry and 6 for the record.
        if (files[i].dirName != (i == 0 ? "" : files[i - 1].dirName))
            d.size += 2 + files[i].dirName.size() + 1 + 1;
        d.size += files[i].name.size() + 1 + 4;
        // The size only grows, so this ends as the number of leading files that fit.
        if (d.size <= maxDirSize) d.files = i + 1;
    }
    return d;
}

Problem directoryProblem(const std::vector<InputFile>& files) {
    const DirectoryFit d = directoryFit(files);
    if (d.size <= maxDirSize) return {};
    return {ProblemCode::directoryTooLarge, files.size(), d.size, d.files};
}

Bytes archiveDirectory(const std::vector<InputFile>& files,
                       const std::vector<uint32_t>& dataOffsets) {
    if (const Problem p = directoryProblem(files)) throw Error(describe(p));
    Bytes b(archiveHeaderSize, 0);
    format::writeArchiveMagic(b.data());
    size_t i = 0;
    // The root entry stands first even when no file lies in the root.
    for (bool root = true; root || i < files.size(); root = false) {
        std::string dirName = root ? "" : files[i].dirName;
        size_t entry = b.size();
        put16(b, 0);
        b.insert(b.end(), dirName.begin(), dirName.end());
        b.push_back(0);
        for (; i < files.size() && files[i].dirName == dirName; i++) {
            b.insert(b.end(), files[i].name.begin(), files[i].name.end());
            b.push_back(0);
            // Without offsets the fields are 0 and the directory has the same size as with them;
            // otherwise dataOffsets needs one element for each file.
            put32(b, dataOffsets.empty() ? 0 : dataOffsets[i]);
        }
        b.push_back(0);
        // Known only now: the position just behind the entry, counted from the start of the
        // header. For the last entry it equals the directory size written below.
        format::write16(&b[entry], uint16_t(b.size()));
    }
    format::write16(&b[format::dirSizeAt], uint16_t(b.size()));
    // Taken after every entry's first field is filled in, since the sum covers them; the header
    // itself is left out.
    uint16_t crc = crc16(0, b.data() + archiveHeaderSize, b.size() - archiveHeaderSize);
    format::write16(&b[format::dirCrcAt], crc);
    return b;
}

Bytes storedHeader(uint32_t size) {
    Bytes b(storedHeaderSize, 0);
    format::writeSignature(b.data());
    b[format::methodAt] = format::methodStored;
    format::write32(&b[format::unpackedSizeAt], size);
    return b;
}

Bytes method2Header(const Method2Header& h) {
    // Byte 16, between the packed CRC and the chunk count, is not set below and keeps this 0.
    Bytes b(method2HeaderSize, 0);
    format::writeSignature(b.data());
    b[format::methodAt] = format::methodPacked;
    format::write32(&b[format::unpackedSizeAt], h.unpackedSize);
    format::write32(&b[format::packedSizeAt], h.packedSize);
    format::write16(&b[format::unpackedCrcAt], h.unpackedCrc);
    format::write16(&b[format::packedCrcAt], h.packedCrc);
    b[format::chunkCountAt] = h.chunkCount;
    return b;
}

} // namespace pack
