// Helpers for the packer's tests: encoding to memory, decoding back with the
// extractor's decoder, and data with known structure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/encoder.h"
#include "unpack/unpack_memory.h"

namespace packtest {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& data, const pack::EncodeOptions& options = {});
Bytes encodeAt(const Bytes& data, int level, int chunkSize = 16384);

struct Decoded {
    unpack::StreamResult stream;
    Bytes data;
};
Decoded decode(const Bytes& stream);

Bytes randomBytes(size_t n, uint32_t seed, int alphabet = 256);
Bytes text(const std::string& s);
Bytes repeat(const Bytes& b, size_t times);
Bytes concat(std::initializer_list<Bytes> parts);

// Word salad that compresses like prose.
Bytes prose(size_t n, uint32_t seed);

// A fresh directory, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file, making the directories on the way.
    void write(const std::string& name, const Bytes& data) const;

  private:
    std::string path_;
};

Bytes readFile(const std::string& path);

} // namespace packtest
