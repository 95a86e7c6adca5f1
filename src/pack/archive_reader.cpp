#include "pack/archive_reader.h"

#include "format/big_endian.h"
#include "format/buffer_policy.h"
#include "format/directory.h"
#include "format/signature.h"
#include "pack/crc.h"
#include "pack/error.h"

namespace pack {

namespace {

uint32_t get32(const uint8_t* p) { return format::read32(p, 0); }
uint16_t get16(const uint8_t* p) { return format::read16(p, 0); }

} // namespace

Archive::Archive(const std::string& path) : file_(path), bytes_(file_.data()), size_(file_.size()) {
    const std::string notArchive = path + ": not an archive";
    if (size_ < trailerSize + archiveHeaderSize) throw Error(notArchive + " (too short)");
    headerOffset_ = get32(bytes_ + size_ - trailerSize);
    const uint8_t* h = bytes_ + headerOffset_;
    if (uint64_t(headerOffset_) + archiveHeaderSize > size_ || !format::hasArchiveMagic(h))
        throw Error(notArchive + " (no archive header where the trailer points)");
    dirSize_ = get16(h + format::dirSizeAt);
    if (dirSize_ < archiveHeaderSize || headerOffset_ + uint64_t(dirSize_) > size_)
        throw Error(path + ": the directory reaches past the end of the file");
    dirCrcRight_ = crc16(0, h + archiveHeaderSize, dirSize_ - archiveHeaderSize) ==
                   get16(h + format::dirCrcAt);

    // The extractor's own check and walk, over a copy in a buffer of its size.
    std::vector<uint8_t> buffer(65536, 0);
    std::copy(h, h + dirSize_, buffer.begin());
    DirectoryView dir = {buffer.data()};
    if (!format::directoryIsWellFormed(dir, dirSize_))
        throw Error(path + ": the directory is damaged");
    for (uint16_t entry = format::firstEntry; entry != dirSize_;
         entry = format::read16(dir, entry)) {
        std::string dirName = reinterpret_cast<const char*>(&buffer[format::entryName(entry)]);
        uint16_t at = format::behindString(dir, format::entryName(entry));
        while (dir[at] != 0) {
            ArchivedFile f = {};
            f.path = dirName + reinterpret_cast<const char*>(&buffer[at]);
            at = format::behindString(dir, at);
            f.dataOffset = format::read32(dir, at);
            at = uint16_t(at + 4);
            uint64_t room = size_ > f.dataOffset ? size_ - f.dataOffset : 0;
            const uint8_t* p = room != 0 ? bytes_ + f.dataOffset : nullptr;
            if (room >= storedHeaderSize && format::hasSignature(p)) {
                f.method = p[format::methodAt];
                f.unpackedSize = get32(p + format::unpackedSizeAt);
                if (f.method == format::methodPacked && room >= method2HeaderSize) {
                    f.headerRead = true;
                    f.packedSize = get32(p + format::packedSizeAt);
                    f.unpackedCrc = get16(p + format::unpackedCrcAt);
                    f.packedCrc = get16(p + format::packedCrcAt);
                    f.chunkCount = p[format::chunkCountAt];
                    f.entrySize = method2HeaderSize + uint64_t(f.packedSize);
                } else if (f.method != format::methodPacked) {
                    f.headerRead = true;
                    f.entrySize = storedHeaderSize + uint64_t(f.unpackedSize);
                }
            }
            files_.push_back(f);
        }
    }
}

const uint8_t* Archive::data(const ArchivedFile& f) const {
    if (!f.headerRead || f.dataOffset + f.entrySize > size_) return nullptr;
    return bytes_ + f.dataOffset +
           (f.method == format::methodPacked ? method2HeaderSize : storedHeaderSize);
}

std::string fileProblem(const Archive& archive, const ArchivedFile& f,
                        unpack::UnpackBuffers& buffers, const FileSink& sink) {
    if (!f.headerRead || (f.method != format::methodStored && f.method != format::methodPacked))
        return "no packed header at offset " + std::to_string(f.dataOffset);
    const uint8_t* data = archive.data(f);
    if (data == nullptr) return "its data reaches past the end of the archive";
    if (f.method == format::methodStored) {
        if (sink) sink(data, f.unpackedSize);
        return "";
    }
    auto write = [&](const uint8_t* b, uint16_t n) {
        if (sink) sink(b, n);
        return true;
    };
    unpack::StreamResult d = unpack::unpackMemory(data, f.packedSize, buffers, write);
    if (d.end != unpack::goOn) return "the packed data is damaged";
    if (d.largestChunkInput > format::refillMark || d.largestChunkOutput > format::maxChunkOutput)
        return "a chunk is larger than the extractor's buffers allow";
    // The packed CRC is the one the extractor compares first.
    if (d.packedCrc != f.packedCrc) return "the packed CRC is wrong";
    if (d.unpackedCrc != f.unpackedCrc) return "the unpacked CRC is wrong";
    if (d.unread != 0)
        return "the stream ends " + std::to_string(d.unread) + " bytes before its packed size";
    if (d.produced != f.unpackedSize)
        return "it decodes to " + std::to_string(d.produced) + " bytes, not " +
               std::to_string(f.unpackedSize);
    return "";
}

} // namespace pack
