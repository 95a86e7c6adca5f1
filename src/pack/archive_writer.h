// Writing a self-extracting archive: the stub, the archive header and
// directory, every file packed or stored, and the trailer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack/archive_format.h"
#include "pack/input_files.h"

namespace pack {

struct PackOptions {
    int level = 9; // 0 stores every file
    int threads = 0;
    // After each file: its method (0 or 2) and the size of its packed entry,
    // header included.
    std::function<void(const InputFile&, int method, uint64_t entrySize)> fileDone;
    // Now and then: input bytes done of all files.
    std::function<void(uint64_t done)> progress;
};

struct PackSummary {
    uint64_t unpacked; // the files' bytes
    uint64_t archive;  // the whole program file, stub included
};

// Writes to a temporary file beside `archive` and renames it at the end, so
// that nothing half-written is ever left under that name; the result may be
// run. Throws Error.
PackSummary writeArchive(const std::string& archive, const Bytes& stub,
                         const std::vector<InputFile>& files, const PackOptions& options);

// Checks that every offset of an archive fits 32 bits: the stub's size, the
// packed entries' sizes in order, after the directory of `dirSize` bytes.
// Throws Error naming the first file that would not fit.
void checkOffsets(uint64_t stubSize, uint64_t dirSize, const std::vector<uint64_t>& entrySizes,
                  const std::vector<InputFile>& files);

} // namespace pack
