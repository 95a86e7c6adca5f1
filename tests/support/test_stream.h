// A small method-2 stream writer for tests: codes placed bit by bit, control
// bytes inserted where the decoder will look for them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace teststream {

using Bytes = std::vector<uint8_t>;

class Writer {
  public:
    void bit(int b);
    void bits(const std::string& code); // "1101"
    void byte(uint8_t b) { out_.push_back(b); }
    void literal(uint8_t b);
    void literalRun(const uint8_t* bytes, int count); // count 12 to 72, a multiple of 4
    void match(int length, int distance);
    void chunkEnd(bool more);
    const Bytes& bytes() const { return out_; }

  private:
    void offsetCode(int high);
    Bytes out_;
    size_t control_ = 0;
    int used_ = 8; // bits taken from the current control byte; none yet
    bool first_ = true;
};

// The packer's encoder: every chunk but the last produces `chunkOutput` bytes.
Bytes encode(const Bytes& data, int chunkOutput = 16384);
// Only literals and literal runs, one chunk per `chunkOutput` bytes.
Bytes encodeLiterals(const Bytes& data, int chunkOutput = 16384);

} // namespace teststream
