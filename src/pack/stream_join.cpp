/*
 * Merges coded segments into one stream, holding back the bytes from the last control byte on,
 * because the next segment may still fill its free bits. Segments are added in stream order, then
 * finish hands on the rest.
 */
#include "pack/stream_join.h"

#include "pack/crc.h"

namespace pack {

StreamJoin::StreamJoin(uint64_t limit, const ByteSink& sink) : limit_(limit), sink_(sink) {}

void StreamJoin::handOn(const uint8_t* bytes, size_t count) {
    result_.packedCrc = crc16(result_.packedCrc, bytes, count);
    result_.size += count;
    sink_(bytes, count);
}

bool StreamJoin::add(const StreamWriter& coded, uint32_t chunks, const uint8_t* input,
                     size_t count) {
    const std::vector<uint8_t>& b = coded.bytes();
    // Both bytes stand for the same control byte and use different bits: 10100000 held and
    // 00011000 added give 10111000.
    tail_[0] = uint8_t(tail_[0] | b[0]);
    if (size_t own = coded.lastControl(); own != 0) {
        // The segment took control bytes of its own: all before its last are final.
        handOn(tail_.data(), tail_.size());
        handOn(b.data() + 1, own - 1);
        tail_.assign(b.begin() + std::ptrdiff_t(own), b.end());
    } else {
        tail_.insert(tail_.end(), b.begin() + 1, b.end());
    }
    result_.chunkEnds += chunks;
    result_.unpackedCrc = crc16(result_.unpackedCrc, input, count);
    inputBytes_ += count;
    if (size() > limit_) result_.complete = false;
    return result_.complete;
}

EncodedStream StreamJoin::finish() {
    // An outgrown stream keeps its tail back.
    if (result_.complete) handOn(tail_.data(), tail_.size());
    tail_.clear();
    return result_;
}

} // namespace pack
