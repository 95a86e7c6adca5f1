/*
 * Gives the packer's tests byte-level helpers: they run the encoder and the extractor's decoder in
 * memory, build small program images to stand in front of an archive, and read archives back. The
 * image builders write header fields over zeroed bytes through putLittle, and programFor starts
 * from mzStub or elfStub except for 32-bit ELF. A failed read of an entry is thrown, whereas the
 * outcome of decoding is handed back in Decoded for the caller to check.
 */
#include "pack_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "pack/archive_format.h"
#include "pack/archive_reader.h"
#include "support/test_files.h"

namespace packtest {

// Drops the encoder's own result, so a stream cut short by a size limit is returned with no sign
// of it.
Bytes encode(const Bytes& data, const pack::EncodeOptions& options) {
    Bytes out;
    pack::encodeMethod2(data.data(), data.size(), options,
                        [&](const uint8_t* b, size_t n) { out.insert(out.end(), b, b + n); });
    return out;
}

Bytes encodeAt(const Bytes& data, int level, int chunkSize) {
    pack::EncodeOptions o;
    o.level = level;
    o.chunkSize = chunkSize;
    return encode(data, o);
}

Decoded decode(const Bytes& stream) {
    // Shared by all calls, so decode must not run on two threads at once.
    static unpack::UnpackBuffers buffers;
    Decoded d;
    auto keep = [&](const uint8_t* b, uint16_t n) {
        d.data.insert(d.data.end(), b, b + n);
        return true;
    };
    d.stream = unpack::unpackMemory(stream.data(), uint32_t(stream.size()), buffers, keep);
    return d;
}

// Bytes of v beyond width are dropped, and at() throws if the field passes the end of b. Width
// must not exceed 8.
void putLittle(Bytes& b, size_t at, uint64_t v, int width) {
    for (int i = 0; i < width; i++) b.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}

Bytes mzStub(const std::string& marker, size_t declared) {
    Bytes b(32 + marker.size(), 0);
    b[0] = 'M';
    b[1] = 'Z';
    std::copy(marker.begin(), marker.end(), b.begin() + 32);
    // Zero means the real size. An image of 1000 bytes is written as 2 pages with 488 bytes in the
    // last, one of 512 as 1 page and 0.
    size_t image = declared != 0 ? declared : b.size();
    putLittle(b, 2, image % 512, 2);
    putLittle(b, 4, (image + 511) / 512, 2);
    putLittle(b, 8, 2, 2); // header paragraphs
    return b;
}

Bytes elfStub(const std::string& marker) {
    Bytes b(64 + 56 + marker.size(), 0);
    // Split in two because E is a hexadecimal digit and would be read into the escape.
    const char ident[] = "\x7F"
                         "ELF\x02\x01\x01";
    std::copy(ident, ident + 7, b.begin());
    putLittle(b, 16, 2, 2);    // an executable
    putLittle(b, 18, 0x3E, 2); // x86-64
    putLittle(b, 20, 1, 4);
    // 120 is 64 + 56, where the marker begins, so the entry address points at the marker's first
    // byte.
    putLittle(b, 24, 0x400000 + 120, 8); // entry
    putLittle(b, 32, 64, 8);             // program headers
    putLittle(b, 52, 64, 2);
    putLittle(b, 54, 56, 2);
    putLittle(b, 56, 1, 2);
    std::copy(marker.begin(), marker.end(), b.begin() + 64 + 56);
    putLittle(b, 64, 1, 4); // loadable
    putLittle(b, 68, 5, 4);
    putLittle(b, 80, 0x400000, 8);
    putLittle(b, 88, 0x400000, 8);
    putLittle(b, 96, b.size(), 8);
    putLittle(b, 104, b.size(), 8);
    putLittle(b, 112, 0x1000, 8);
    return b;
}

Bytes programFor(const pack::Target& target, const std::string& marker) {
    if (target.format == pack::ExecutableFormat::elf && target.bits == 64) {
        Bytes b = elfStub(marker);
        putLittle(b, 18, target.machine, 2);
        return b;
    }
    if (target.format == pack::ExecutableFormat::elf) {
        // The 32-bit layout: a 52-byte header, one 32-byte program header.
        Bytes b(52 + 32, 0);
        const char ident[] = "\x7F"
                             "ELF\x01\x01\x01";
        std::copy(ident, ident + 7, b.begin());
        putLittle(b, 16, 2, 2); // an executable
        putLittle(b, 18, target.machine, 2);
        putLittle(b, 20, 1, 4);
        putLittle(b, 24, 0x10000 + 84, 4); // entry
        putLittle(b, 28, 52, 4);           // program headers
        const uint32_t armHardFloat = 0x05000400;
        if (target.machine == 40) putLittle(b, 36, armHardFloat, 4);
        putLittle(b, 40, 52, 2);
        putLittle(b, 42, 32, 2);
        putLittle(b, 44, 1, 2);
        // Must come before the sizes below are taken from b.size(), or the segment would not cover
        // the marker.
        b.insert(b.end(), marker.begin(), marker.end());
        putLittle(b, 52, 1, 4); // loadable
        putLittle(b, 60, 0x10000, 4);
        putLittle(b, 64, 0x10000, 4);
        putLittle(b, 68, b.size(), 4);
        putLittle(b, 72, b.size(), 4);
        putLittle(b, 76, 5, 4);
        putLittle(b, 80, 0x1000, 4);
        return b;
    }
    if (target.format == pack::ExecutableFormat::mz) return mzStub(marker);
    const size_t pe = 0x80;
    Bytes b = mzStub("");
    b.resize(pe + 0x40, 0);
    putLittle(b, 0x3C, pe, 4);
    std::copy_n("PE\0\0", 4, b.begin() + pe);
    putLittle(b, pe + 4, target.machine, 2);
    // 24 skips the 4-byte signature and the 20-byte COFF header; the field there tells PE32+ from
    // PE32.
    putLittle(b, pe + 24, target.bits == 64 ? 0x20B : 0x10B, 2);
    b.insert(b.end(), marker.begin(), marker.end());
    return b;
}

Bytes emptyArchive(const std::string& marker) {
    Bytes b = elfStub(marker);
    // Taken before the directory is added, so the number that closes the archive is the
    // directory's offset.
    const uint32_t stub = uint32_t(b.size());
    Bytes dir = pack::archiveDirectory({}, {});
    b.insert(b.end(), dir.begin(), dir.end());
    pack::put32(b, stub);
    return b;
}

Bytes readFile(const std::string& path) { return readBytes(path); }

bool beginsWith(const Bytes& archive, const Bytes& front) {
    // An archive equal to front does not count; the size test also keeps std::equal within the
    // archive.
    return archive.size() > front.size() && std::equal(front.begin(), front.end(), archive.begin());
}

std::vector<std::string> storedPaths(const std::string& archive) {
    pack::Archive a(archive);
    std::vector<std::string> v;
    for (const pack::ArchivedFile& f : a.files()) v.push_back(f.path);
    return v;
}

Bytes entryBytes(const pack::Archive& archive, const pack::ArchivedFile& file) {
    Bytes b(file.entrySize);
    std::string why;
    // Throwing keeps a failed read from passing as an entry of zeros.
    if (!archive.read(file.dataOffset, b.data(), b.size(), why)) throw std::runtime_error(why);
    return b;
}

} // namespace packtest
