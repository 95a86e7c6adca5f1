/*
 * Writes method-2 streams for the tests: Writer places single codes and encodeLiterals drives it,
 * while encode runs the packer's encoder. Writer mixes control bits and plain bytes in one vector:
 * bits go into the current control byte, high bit first, and bytes are appended at the end. The
 * order of calls is thus the order in which the decoder needs them.
 */
#include "support/test_stream.h"

#include <stdexcept>

#include "pack/encoder.h"

namespace teststream {

// A new control byte is added only when a bit needs it, so bytes written after the eighth bit come
// before it.
void Writer::bit(int b) {
    if (used_ == 8) {
        control_ = out_.size();
        out_.push_back(0);
        used_ = first_ ? 2 : 0; // the first control byte's two top bits are skipped
        first_ = false;
    }
    if (b) out_[control_] |= uint8_t(0x80 >> used_);
    used_++;
}

void Writer::bits(const std::string& code) {
    for (char c : code) bit(c == '1');
}

void Writer::literal(uint8_t b) {
    bit(0);
    byte(b);
}

void Writer::literalRun(const uint8_t* bytes, int count) {
    if (count < 12 || count > 72 || count % 4) throw std::invalid_argument("literal run");
    bits("10111");
    // 12 bytes give 0 and 72 give 15, the range of four bits.
    int v = count / 4 - 3;
    for (int k = 3; k >= 0; k--) bit((v >> k) & 1);
    for (int i = 0; i < count; i++) byte(bytes[i]);
}

void Writer::offsetCode(int h) {
    if (h == 0) return bits("0");
    if (h == 1) return bits("110");
    if (h < 4) return bits(h == 2 ? "1000" : "1001");
    if (h < 8) {
        int a = (h - 4) >> 1, b = (h - 4) & 1;
        bit(1), bit(a), bit(1), bit(b), bit(1);
        return;
    }
    int v = h - 8;
    bit(1), bit(v >> 2), bit(1), bit((v >> 1) & 1), bit(0), bit(v & 1);
}

void Writer::match(int length, int distance) {
    if (length < 2 || length > 263 || distance < 1 || distance > 4096)
        throw std::invalid_argument("match");
    if (length == 2) {
        if (distance > 256) throw std::invalid_argument("length 2 beyond 256");
        bits("110");
        byte(uint8_t(distance - 1));
        return;
    }
    static const char* const codes[] = {"1110", "1000", "1010", "10010", "10011", "10110"};
    if (length <= 8) {
        bits(codes[length - 3]);
    } else {
        bits("1111");
        // Lengths 9 to 263 give 1 to 255; 0 is left for chunkEnd, which shares the code 1111.
        byte(uint8_t(length - 8));
    }
    // Distance 3400 gives 3399: high part 13, written 111001, then the byte 71.
    offsetCode((distance - 1) >> 8);
    byte(uint8_t(distance - 1));
}

void Writer::chunkEnd(bool more) {
    bits("1111");
    byte(0);
    bit(more);
}

Bytes encode(const Bytes& data, int chunkOutput) {
    pack::EncodeOptions options;
    options.chunkSize = chunkOutput;
    options.threads = 1;
    Bytes stream;
    pack::encodeMethod2(data.data(), data.size(), options,
                        [&](const uint8_t* b, size_t n) { stream.insert(stream.end(), b, b + n); });
    return stream;
}

Bytes encodeLiterals(const Bytes& data, int chunkOutput) {
    Writer w;
    size_t i = 0;
    while (i < data.size()) {
        size_t end = std::min(data.size(), i + size_t(chunkOutput));
        while (end - i >= 72) {
            w.literalRun(&data[i], 72);
            i += 72;
        }
        while (i < end) w.literal(data[i++]);
        // Only a chunk with data behind it is ended here, so data ending on a chunk border gets no
        // empty chunk.
        if (i < data.size()) w.chunkEnd(true);
    }
    w.chunkEnd(false);
    return w.bytes();
}

} // namespace teststream
