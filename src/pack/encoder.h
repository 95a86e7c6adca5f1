// Method-2 encoding of a whole file: chunking, parsing and writing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "format/buffer_policy.h"

namespace pack {

const int minLevel = 1;
const int maxLevel = 9;

struct EncodeOptions {
    int level = maxLevel; // 1 fastest to 9, the cheapest parse there is
    // Output bytes per chunk, at most 16,384. Every chunk but the last
    // produces this many.
    int chunkSize = int(format::maxChunkOutput);
    // Parsing threads; 0 for one per processor. The stream does not depend on it.
    int threads = 0;
    // Encoding stops once the stream grows beyond this many bytes.
    uint64_t sizeLimit = UINT64_MAX;
    // Called now and then with the count of input bytes done.
    std::function<void(uint64_t)> progress;
};

// Files are parsed in segments of this many chunks; a file of one segment
// is parsed on one thread.
const int chunksPerSegment = 16;

struct EncodedStream {
    bool complete;      // false when the stream outgrew sizeLimit
    uint64_t size;      // the stream bytes handed to the sink
    uint16_t packedCrc; // of those bytes
    uint16_t unpackedCrc;
    uint32_t chunkEnds;
};

// Receives the stream's bytes in order.
using ByteSink = std::function<void(const uint8_t* bytes, size_t count)>;

EncodedStream encodeMethod2(const uint8_t* data, size_t size, const EncodeOptions& options,
                            const ByteSink& sink);

} // namespace pack
