#include "pack/archive_format.h"

#include "pack/crc.h"
#include "pack/error.h"

namespace pack {

void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void put32(Bytes& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

Bytes archiveDirectory(const std::vector<InputFile>& files,
                       const std::vector<uint32_t>& dataOffsets) {
    Bytes b = {'X', 'Q', 'V', 'A', 0, 0, 0, 0};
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
            put32(b, dataOffsets.empty() ? 0 : dataOffsets[i]);
        }
        b.push_back(0);
        if (b.size() > maxDirSize)
            throw Error("the directory would take " + std::to_string(b.size()) +
                        " bytes, more than the 65,535 an archive can hold; pack fewer files "
                        "or shorter names");
        b[entry] = uint8_t(b.size() >> 8);
        b[entry + 1] = uint8_t(b.size());
    }
    b[4] = uint8_t(b.size() >> 8);
    b[5] = uint8_t(b.size());
    uint16_t crc = crc16(0, b.data() + archiveHeaderSize, b.size() - archiveHeaderSize);
    b[6] = uint8_t(crc >> 8);
    b[7] = uint8_t(crc);
    return b;
}

Bytes storedHeader(uint32_t size) {
    Bytes b = {'X', 'Q', 'V', 0};
    put32(b, size);
    return b;
}

Bytes method2Header(const Method2Header& h) {
    Bytes b = {'X', 'Q', 'V', 2};
    put32(b, h.unpackedSize);
    put32(b, h.packedSize);
    put16(b, h.unpackedCrc);
    put16(b, h.packedCrc);
    b.push_back(0);
    b.push_back(h.chunkCount);
    return b;
}

} // namespace pack
