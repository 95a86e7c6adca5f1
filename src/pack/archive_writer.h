// Writing a self-extracting archive: the stub, the archive header and
// directory, every file packed or stored, and the trailer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack/archive_format.h"
#include "pack/input_files.h"
#include "pack/levels.h"

namespace pack {

struct PackSummary {
    uint64_t unpacked; // the files' bytes
    uint64_t archive;  // the whole program file, stub included
};

struct PackOptions {
    int level = defaultLevel; // storingLevel stores every file
    // Threads in all, the caller's among them; 0 for one per processor that
    // korval may run on. The archive does not depend on it.
    int threads = 0;
    // A file that changes while it is read fails the archive, unless this
    // is set: then `warning` is told and the archive keeps the bytes read.
    bool allowChanges = false;
    std::function<void(const std::string&)> warning;
    // After each file: its method (stored or packed) and the size of its packed entry,
    // header included.
    std::function<void(const InputFile&, int method, uint64_t entrySize)> fileDone;
    // Now and then: input bytes done of all files.
    std::function<void(uint64_t done)> progress;
    // Once the archive is complete, before it takes its name; what this
    // throws leaves the old archive in place.
    std::function<void(const PackSummary&)> finished;
};

// Throws Error when no archive of `files` can be made behind a stub of
// `stubSize` bytes at `level`, however well they pack: a directory too large
// for the format, or offsets past 32 bits even with each file at its least.
// writeArchive checks it first; the web page as soon as files are added.
void checkArchiveFits(uint64_t stubSize, const std::vector<InputFile>& files, int level);

// Writes to a temporary file beside `archive` and renames it at the end, so
// that nothing half-written is ever left under that name; the result may be
// run. Each input is read once, and its packed data and CRC come from the
// same bytes; a file stored after packing it did not pay is read again and
// checked against the first read. Memory stays within a bound per thread,
// whatever the files' sizes. Files with a kept entry have it copied as it is.
// Throws Error.
PackSummary writeArchive(const std::string& archive, const Bytes& stub,
                         const std::vector<InputFile>& files, const PackOptions& options);
// The same into `fd`, a file open for reading and writing, from its start;
// `name` names it in messages.
PackSummary writeArchiveTo(int fd, const std::string& name, const Bytes& stub,
                           const std::vector<InputFile>& files, const PackOptions& options);

// Checks that every offset of an archive fits 32 bits: the stub's size, the
// packed entries' sizes in order, after the directory of `dirSize` bytes.
// Throws Error naming the first file that would not fit.
void checkOffsets(uint64_t stubSize, uint64_t dirSize, const std::vector<uint64_t>& entrySizes,
                  const std::vector<InputFile>& files);

} // namespace pack
