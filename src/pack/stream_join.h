// Joins a stream's coded segments in order and hands its final bytes on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pack/stream_writer.h"

namespace pack {

struct EncodedStream {
    bool complete;      // false when the stream outgrew its limit
    uint64_t size;      // the stream bytes handed to the sink
    uint16_t packedCrc; // of those bytes
    uint16_t unpackedCrc;
    uint32_t chunkEnds;
};

// Receives the stream's bytes in order.
using ByteSink = std::function<void(const uint8_t* bytes, size_t count)>;

class StreamJoin {
  public:
    // The stream may grow to `limit` bytes.
    StreamJoin(uint64_t limit, const ByteSink& sink);
    // Adds the next segment, coded behind the ones before, with its own
    // input bytes; false once the stream is longer than the limit, and then
    // nothing more may be added.
    bool add(const StreamWriter& coded, uint32_t chunks, const uint8_t* input, size_t count);
    // Hands on the rest of a complete stream.
    EncodedStream finish();
    // What the segments added so far take and make.
    uint64_t size() const { return result_.size + tail_.size(); }
    uint64_t inputBytes() const { return inputBytes_; }
    uint16_t inputCrc() const { return result_.unpackedCrc; }

  private:
    void handOn(const uint8_t* bytes, size_t count);

    const uint64_t limit_;
    const ByteSink sink_;
    // The bytes from the last control byte on, which later segments may
    // still add bits to; at first, the stream's first byte.
    std::vector<uint8_t> tail_ = {0};
    EncodedStream result_ = {true, 0, 0, 0, 0};
    uint64_t inputBytes_ = 0;
};

} // namespace pack
