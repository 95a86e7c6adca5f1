// Where the archive lies in the program file, and the layout of its header,
// directory and trailer. Offsets into the header and directory count from
// the header's first byte and are 16 bits wide.
#pragma once
#include <stdint.h>

#include "format/big_endian.h"
#include "format/signature.h"

namespace format {

// The trailer, the file's last bytes: the 32-bit offset of the archive
// header from the start of the file.
const uint16_t trailerSize = 4;

// The archive header: the magic, dirSize (the header and the directory
// together) and dirCrc (of the directory bytes behind the header).
const uint16_t dirSizeAt = 4;
const uint16_t dirCrcAt = 6;
const uint16_t archiveHeaderSize = 8;
static_assert(archiveMagicSize <= dirSizeAt);
const uint16_t maxDirSize = 0xFFFF;

// A directory entry: nextOffset (16 bits), the NUL-terminated dirName, its
// file records and a closing zero. The first stands behind the header.
const uint16_t firstEntry = archiveHeaderSize;
const uint16_t entryNameAt = 2;
const uint16_t smallestEntry = entryNameAt + 2; // an empty name and the closing zero

// A file record: the NUL-terminated fileName, then the 32-bit dataOffset of
// its packed header, counted from the start of the file.
const uint16_t dataOffsetSize = 4;

// What the end of a file says of an archive in it.
enum class ArchiveEnd : uint8_t { found, tooShort, noHeader };

// Whether a file of `size` bytes holds an archive: its trailer leads to an
// archive header that lies before the trailer. `read(offset, to, count)`
// reads the file's bytes; false when it cannot. The header's offset and its
// bytes are left in `headerOffset` and `header`.
template <class Read>
ArchiveEnd findArchiveHeader(uint64_t size, Read read, uint32_t& headerOffset, uint8_t* header) {
    if (size < trailerSize + archiveHeaderSize) return ArchiveEnd::tooShort;
    uint8_t trailer[trailerSize];
    if (!read(size - trailerSize, trailer, trailerSize)) return ArchiveEnd::noHeader;
    headerOffset = read32(trailer, 0);
    if (uint64_t(headerOffset) + archiveHeaderSize > size - trailerSize ||
        !read(uint64_t(headerOffset), header, archiveHeaderSize) || !hasArchiveMagic(header))
        return ArchiveEnd::noHeader;
    return ArchiveEnd::found;
}

} // namespace format
