// The bytes of the archive around the packed data: the archive header and
// directory, the packed headers and the trailer, laid out as format/ says.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/archive_layout.h"
#include "format/packed_header.h"
#include "pack/input_files.h"
#include "pack/problem.h"

namespace pack {

using Bytes = std::vector<uint8_t>;

const size_t archiveHeaderSize = format::archiveHeaderSize;
const size_t storedHeaderSize = format::storedHeaderSize;
const size_t method2HeaderSize = format::method2HeaderSize;
const size_t trailerSize = format::trailerSize;
const uint32_t maxDirSize = format::maxDirSize;

// Big-endian numbers appended to `b`.
void put16(Bytes& b, uint32_t v);
void put32(Bytes& b, uint32_t v);

// The archive header and the directory for `files` (in stored order, as
// scanInputs leaves them): the root entry first, then one entry per stored
// directory. `dataOffsets` gives each file's packed header, counted from the
// start of the program file; it may be empty, for zeros, to learn the size.
// Throws directoryProblem's words when the directory does not fit dirSize's
// 16 bits.
Bytes archiveDirectory(const std::vector<InputFile>& files,
                       const std::vector<uint32_t>& dataOffsets);

// The bytes that the archive header and the directory for `files` take,
// whatever their number, and how many of the files, in stored order, fit.
struct DirectoryFit {
    uint64_t size;
    size_t files;
};
DirectoryFit directoryFit(const std::vector<InputFile>& files);
// Why the directory for `files` cannot be written, or none: those figures.
Problem directoryProblem(const std::vector<InputFile>& files);

// The data of an entry of `entrySize` bytes, its header left out.
inline uint64_t entryDataSize(int method, uint64_t entrySize) {
    return entrySize - format::headerSizeOf(uint8_t(method));
}

Bytes storedHeader(uint32_t size);
struct Method2Header {
    uint32_t unpackedSize;
    uint32_t packedSize;
    uint16_t unpackedCrc;
    uint16_t packedCrc;
    uint8_t chunkCount; // chunk ends, modulo 256
};
Bytes method2Header(const Method2Header& h);

} // namespace pack
