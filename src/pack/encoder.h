// Method-2 encoding of a whole file in memory: chunking, parsing and writing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "format/buffer_policy.h"
#include "pack/levels.h"
#include "pack/stream_join.h"

namespace pack {

struct EncodeOptions {
    int level = defaultLevel; // minLevel to maxLevel
    // Output bytes per chunk, at most 16,384. Every chunk but the last
    // produces this many.
    int chunkSize = int(format::maxChunkOutput);
    // Threads in all, the caller's among them; 0 for one per processor that
    // korval may run on. The stream does not depend on it.
    int threads = 0;
    // Encoding stops once the stream grows beyond this many bytes.
    uint64_t sizeLimit = UINT64_MAX;
    // Called now and then with the count of input bytes done.
    std::function<void(uint64_t)> progress;
};

EncodedStream encodeMethod2(const uint8_t* data, size_t size, const EncodeOptions& options,
                            const ByteSink& sink);

} // namespace pack
