// Reading an archive back for listing and testing: the trailer, the
// directory and every file's packed header.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack/archive_format.h"
#include "pack/mapped_file.h"
#include "unpack/unpack_memory.h"

namespace pack {

struct ArchivedFile {
    std::string path; // stored directory name and file name
    uint32_t dataOffset;
    bool headerRead; // false when the packed header could not be read
    int method;      // as stored
    uint32_t unpackedSize;
    uint32_t packedSize; // of the stream; method 2 only
    uint16_t unpackedCrc, packedCrc;
    uint8_t chunkCount;
    uint64_t entrySize; // header and data
};

class Archive {
  public:
    // Maps the file and reads its directory. Throws Error when it is not an
    // archive or its directory is broken.
    explicit Archive(const std::string& path);

    const std::vector<ArchivedFile>& files() const { return files_; }
    uint32_t headerOffset() const { return headerOffset_; }
    uint16_t dirSize() const { return dirSize_; }
    bool dirCrcRight() const { return dirCrcRight_; }
    // The archive header and the directory behind it, dirSize() bytes, as
    // the extractor loads them.
    const uint8_t* directory() const { return bytes_ + headerOffset_; }
    uint64_t size() const { return size_; }
    // The entry's bytes behind its header, or nullptr when they lie beyond
    // the end of the file.
    const uint8_t* data(const ArchivedFile& f) const;

  private:
    MappedFile file_;
    const uint8_t* bytes_;
    uint64_t size_;
    uint32_t headerOffset_ = 0;
    uint16_t dirSize_ = 0;
    bool dirCrcRight_ = false;
    std::vector<ArchivedFile> files_;
};

// Why the file fails its test, or "" when it passes: its packed header, and
// for method 2 the decoded stream against both CRCs, the sizes and the
// chunk limits. `sink`, when given, receives the file's bytes in order; they
// are good only when the answer is "".
using FileSink = std::function<void(const uint8_t*, size_t)>;
std::string fileProblem(const Archive& archive, const ArchivedFile& f,
                        unpack::UnpackBuffers& buffers, const FileSink& sink = nullptr);

} // namespace pack
