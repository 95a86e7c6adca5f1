// Reading an archive back for listing, testing and extracting: the trailer,
// the directory and every file's packed header. Nothing is mapped: the
// bytes are read into buffers, so that an archive which shrinks or changes
// while it is read gives an error, never a fault.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/packed_header.h"
#include "pack/archive_format.h"
#include "pack/fd.h"
#include "pack/problem.h"
#include "unpack/unpack_memory.h"

namespace pack {

struct ArchivedFile {
    std::string dirName, name; // as stored: the entry's name and the record's
    std::string path;          // the two together, as the extractor joins them
    uint32_t dataOffset;
    bool headerRead; // false when the packed header could not be read
    int method;      // as stored
    uint32_t unpackedSize;
    uint32_t packedSize; // of the stream; method 2 only
    uint16_t unpackedCrc, packedCrc;
    uint8_t chunkCount;
    uint64_t entrySize;         // header and data
    uint16_t dirNameAt, nameAt; // where the two names stand in directory()
    // The bytes behind the header: the stream, or a stored file's own.
    uint64_t dataSize() const { return method == format::methodPacked ? packedSize : unpackedSize; }
};

class Archive {
  public:
    // Reads the directory and the packed headers. Throws Error when the file
    // is not an archive or its directory is broken. Messages name it `name`,
    // by default its path.
    explicit Archive(const std::string& path, const std::string& name = "");

    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    const std::vector<ArchivedFile>& files() const { return files_; }
    uint32_t headerOffset() const { return headerOffset_; }
    uint16_t dirSize() const { return dirSize_; }
    bool dirCrcRight() const { return dirCrcRight_; }
    // The archive header and the directory behind it, dirSize() bytes, as
    // the extractor loads them.
    const uint8_t* directory() const { return directory_.data(); }
    // The file's size and change time when it was opened.
    uint64_t size() const { return size_; }
    int64_t changeTime() const { return changeTime_; }
    // The open file, which stays the one read whatever takes its name.
    int descriptor() const { return fd_.get(); }
    // Exactly `count` bytes from `offset` on; false, with the reason in
    // `why`, when the file no longer holds them or cannot be read.
    bool read(uint64_t offset, uint8_t* to, size_t count, std::string& why) const;

  private:
    bool readFile(uint64_t offset, uint8_t* to, size_t count, std::string& why) const;

    Fd fd_;
    std::string path_, name_;
    uint64_t size_ = 0;
    int64_t changeTime_ = 0;
    uint32_t headerOffset_ = 0;
    uint16_t dirSize_ = 0;
    bool dirCrcRight_ = false;
    std::vector<uint8_t> directory_;
    std::vector<ArchivedFile> files_;
    // Bytes read ahead of small reads that follow one another closely, as
    // the packed headers and the files of an archive of small files do:
    // each read of a file in the web page costs a round trip to the
    // browser, some 0.6 ms, which made 5,000 headers take 3 s.
    mutable std::vector<uint8_t> ahead_;
    mutable uint64_t aheadAt_ = 0, lastEnd_ = 0;
};

// Why the file fails its test, or none when it passes: its packed header, and
// for method 2 the decoded stream against both CRCs, the sizes and the
// chunk limits. `sink`, when given, receives the file's bytes in order; they
// are good only when there is no problem. Throws Error when the archive can no
// longer be read.
using FileSink = std::function<void(const uint8_t*, size_t)>;
Problem fileProblem(const Archive& archive, const ArchivedFile& f, unpack::UnpackBuffers& buffers,
                    const FileSink& sink = nullptr);

// The same a part at a time, for a caller that must hand the bytes on before
// more are made (the web page, to a deflater that runs in turns).
class FileDecoder {
  public:
    FileDecoder(const Archive& archive, const ArchivedFile& f, unpack::UnpackBuffers& buffers,
                FileSink sink);
    // Hands at least `atLeast` more bytes to the sink, or the rest; false at
    // the end, when problem() tells whether they are good. Throws Error when
    // the archive can no longer be read.
    bool step(uint64_t atLeast);
    const Problem& problem() const { return problem_; }

    // Where the stream's bytes come from, and why a read failed.
    struct Source {
        const Archive* archive;
        uint64_t at;
        const FileSink* sink;
        std::string why;
    };

  private:
    const ArchivedFile& f_;
    unpack::UnpackBuffers& buffers_;
    FileSink sink_;
    Source source_;
    unpack::StreamIo io_;
    std::optional<unpack::StreamDecoder> decoder_; // method 2
    uint64_t left_ = 0;                            // of a stored file
    bool ended_ = false;
    Problem problem_;
};

// Why the files' entries cannot all be as they were written, or none: entries
// that share bytes ("members overlap"), or one that lies outside the
// archive's data, between the directory and the trailer. Files are named as
// printableName shows them.
Problem layoutProblem(const Archive& archive);

// For each file, another whose entry shares bytes with its own, or -1:
// records that the extractor would each write from the same data.
std::vector<long> overlappingFiles(const Archive& archive);

} // namespace pack
