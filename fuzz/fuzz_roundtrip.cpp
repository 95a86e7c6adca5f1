// Any bytes packed at any level and chunk size, and unpacked again by the
// extractor's own driver: the same bytes come back, both CRCs and the chunk
// count agree with the encoder's, every chunk fits the extractor's buffers,
// the stream is the same on any number of threads, and a size limit stops
// exactly the streams that exceed it.
//
// The input: the level (1 + byte % 9), the chunk size (1 + 16-bit value
// % 16,384), a byte of choices, then the data. Choices: bits 0-1, threads
// beyond the first; bit 2, decode on the careful path alone; bit 3, encode
// once more with a size limit; bits 4-7, that limit as the stream's size
// and (value % 5) - 2.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "pack/crc.h"
#include "pack/encoder.h"
#include "unpack/decode_chunks.h"
#include "unpack/unpack_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Encoded {
    pack::EncodedStream result;
    Bytes stream;
};

Encoded encode(const uint8_t* data, size_t size, pack::EncodeOptions options) {
    Encoded e;
    e.result = pack::encodeMethod2(data, size, options, [&](const uint8_t* b, size_t n) {
        e.stream.insert(e.stream.end(), b, b + n);
    });
    return e;
}

bool startsWith(const Bytes& whole, const Bytes& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
    if (inputSize < 4) return 0;
    pack::EncodeOptions options;
    options.level = pack::minLevel + input[0] % pack::maxLevel;
    options.chunkSize = 1 + (input[1] << 8 | input[2]) % int(format::maxChunkOutput);
    const uint8_t choices = input[3];
    options.threads = 1 + (choices & 3);
    const uint8_t* data = input + 4;
    const size_t size = inputSize - 4;

    Encoded e = encode(data, size, options);
    FUZZ_CHECK(e.result.complete);
    FUZZ_CHECK(e.result.size == e.stream.size());
    FUZZ_CHECK(e.result.packedCrc == pack::crc16(0, e.stream.data(), e.stream.size()));
    FUZZ_CHECK(e.result.unpackedCrc == pack::crc16(0, data, size));
    size_t chunks =
        size == 0 ? 1 : (size + size_t(options.chunkSize) - 1) / size_t(options.chunkSize);
    FUZZ_CHECK(e.result.chunkEnds == chunks);
    if (options.threads > 1) {
        pack::EncodeOptions alone = options;
        alone.threads = 1;
        FUZZ_CHECK(encode(data, size, alone).stream == e.stream);
    }

    static unpack::UnpackBuffers buffers;
    size_t matched = 0;
    bool same = true;
    auto compare = [&](const uint8_t* b, uint16_t n) {
        same = same && n <= size - matched && std::equal(b, b + n, data + matched);
        matched += n;
        return same;
    };
    unpack::chooseFastLoop(choices & 4 ? unpack::FastLoop::none : unpack::FastLoop::best);
    unpack::StreamResult d =
        unpack::unpackMemory(e.stream.data(), uint32_t(e.stream.size()), buffers, compare);
    unpack::chooseFastLoop(unpack::FastLoop::best);
    FUZZ_CHECK(d.end == unpack::goOn && same && matched == size && d.produced == size);
    FUZZ_CHECK(d.unread == 0);
    FUZZ_CHECK(d.packedCrc == e.result.packedCrc && d.unpackedCrc == e.result.unpackedCrc);
    FUZZ_CHECK(d.chunkEnds == e.result.chunkEnds);
    FUZZ_CHECK(d.largestChunkOutput <= uint32_t(options.chunkSize));
    FUZZ_CHECK(d.largestChunkInput <= format::maxChunkInput);

    if (choices & 8) {
        pack::EncodeOptions limited = options;
        int64_t limit = int64_t(e.stream.size()) + (choices >> 4) % 5 - 2;
        limited.sizeLimit = limit < 0 ? 0 : uint64_t(limit);
        Encoded l = encode(data, size, limited);
        FUZZ_CHECK(l.result.complete == (e.stream.size() <= limited.sizeLimit));
        if (l.result.complete)
            FUZZ_CHECK(l.stream == e.stream);
        else
            FUZZ_CHECK(startsWith(e.stream, l.stream));
    }
    return 0;
}
