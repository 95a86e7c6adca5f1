// Reading an input file once, front to back, into the packer's own buffers,
// and telling whether it stayed as the scan found it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pack/fd.h"
#include "pack/input_files.h"

namespace pack {

// The bytes read of an input: the file, or the kept entry in its archive.
inline uint64_t inputSize(const InputFile& f) { return f.kept.size != 0 ? f.kept.size : f.size; }

class InputReader {
  public:
    // Throws Error when the file cannot be opened, or is no longer a regular
    // file (which is never opened in a way that could block).
    explicit InputReader(const InputFile& file);

    // Reads `count` bytes, fewer only where the file ends sooner than it
    // did when it was listed; never past inputSize. Throws Error.
    size_t read(uint8_t* to, size_t count);
    // After the last read: whether the file has the size and change time it
    // was listed with, and was read to that size. Any write to the file
    // since it was listed changes its change time. A kept entry's archive
    // may be of any size.
    bool unchanged() const;

  private:
    const InputFile& file_;
    Fd own_;      // not a kept entry's archive, which its owner closes
    int fd_ = -1; // the one read
    uint64_t position_ = 0;
};

} // namespace pack
