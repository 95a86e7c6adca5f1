/*
 * Cuts the input into segments, hands them to a SegmentFlight and joins what comes back into one
 * stream through a StreamJoin. The loop fills every piece it can get, then takes one back, joins
 * it and releases it, until none comes back or a join returns false.
 */
#include "pack/encoder.h"

#include <algorithm>

#include "pack/processors.h"
#include "pack/segment_flight.h"

namespace pack {

EncodedStream encodeMethod2(const uint8_t* data, size_t size, const EncodeOptions& options,
                            const ByteSink& sink) {
    const size_t chunk = size_t(std::clamp(options.chunkSize, 1, chunkOutput));
    const size_t segment = chunk * chunksPerSegment;
    // Rounded up, so one byte past a full segment makes a second. Empty input still gets one
    // segment, since it needs a stream too.
    const size_t segments = size == 0 ? 1 : (size + segment - 1) / segment;
    int threads = options.threads > 0 ? options.threads : processorsAvailable();
    threads = int(std::min<size_t>(size_t(threads), segments));

    StreamJoin join(options.sizeLimit, sink);
    // Level 0 stores, which a stream cannot: the parsers take it for 1.
    SegmentFlight flight(std::clamp(options.level, minLevel, maxLevel), threads);
    size_t sent = 0;
    for (;;) {
        for (Piece* p; sent < segments && (p = flight.free()) != nullptr; sent++) {
            const size_t start = sent * segment, end = std::min(size, start + segment);
            const WindowRange w = segmentWindow(start, end, size);
            p->job.input = {{data + w.start, size_t(w.start), size_t(w.end)}, start, end, chunk};
            p->index = sent;
            p->packed = true;
            flight.send(*p);
        }
        Piece* p = flight.take();
        if (p == nullptr) break;
        const bool joined = flight.join(*p, join);
        // Read before the release, after which the piece may be filled with another segment.
        const size_t done = p->job.input.end;
        flight.release(*p);
        if (!joined) break;
        if (options.progress) options.progress(done);
    }
    return join.finish();
}

} // namespace pack
