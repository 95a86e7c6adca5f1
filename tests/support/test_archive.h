// Building archives by hand for tests, down to damaged ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_data.h"

namespace testarchive {

using Bytes = std::vector<uint8_t>;
using testdata::cut;
using testdata::str;
using testdata::text;

uint16_t crc16(const Bytes& data);

// A stored entry: the 8-byte header and the bytes.
Bytes stored(const Bytes& data);
// A method-2 entry around `stream`; the CRCs are right unless given.
struct Method2 {
    Bytes stream;
    Bytes data; // what the stream yields
    int unpackedCrc = -1;
    int packedCrc = -1;
    int unpackedSize = -1;
    uint8_t chunkCount = 0;
};
Bytes method2(const Method2& m);
// A method-2 entry made with the test encoder, whose chunks but the last
// unpack to `chunkOutput` bytes.
Bytes packed(const Bytes& data, int chunkOutput = 16384);

struct File {
    std::string name;
    Bytes entry; // header and data as stored at dataOffset
};
struct Entry {
    std::string dirName; // "" for the root, else ending in a backslash
    std::vector<File> files;
};
// `count` stored files holding "f", F0.TXT on (numbers of `digits` digits,
// F000.TXT on, where `digits` is given).
std::vector<File> numberedFiles(int count, int digits = 0);

// The directory bytes, header-relative from offset 8, with data offsets
// counted from `dataStart` in the order of the records.
Bytes directory(const std::vector<Entry>& entries, uint32_t dataStart);
// The program bytes `stub`, header, directory, packed files and trailer.
Bytes archive(const Bytes& stub, const std::vector<Entry>& entries);

} // namespace testarchive
