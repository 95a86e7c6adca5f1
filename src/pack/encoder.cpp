/*
 * Cuts the input into segments, has a pool of threads encode them and joins the results in input
 * order. The jobs form a ring: the loop fills free slots ahead, waits for the oldest segment, adds
 * it to the join and moves on, until the input ends or the join takes no more.
 */
#include "pack/encoder.h"

#include <algorithm>
#include <vector>

#include "pack/processors.h"
#include "pack/segment_pool.h"

namespace pack {

EncodedStream encodeMethod2(const uint8_t* data, size_t size, const EncodeOptions& options,
                            const ByteSink& sink) {
    const size_t chunk = size_t(std::clamp(options.chunkSize, 1, chunkOutput));
    const size_t segment = chunk * chunksPerSegment;
    // Empty input still makes one segment; with none there would be no thread, no job and nothing
    // to join.
    const size_t segments = size == 0 ? 1 : (size + segment - 1) / segment;
    int threads = options.threads > 0 ? options.threads : processorsAvailable();
    threads = int(std::min<size_t>(size_t(threads), segments));

    // Two segments per thread in flight keep every thread busy while the
    // oldest is joined.
    std::vector<SegmentJob> jobs(size_t(2 * threads));
    StreamBits bits;
    SegmentPool pool(options.level, threads); // stopped before the jobs and their stream go
    StreamJoin join(options.sizeLimit, sink);
    size_t submitted = 0;
    for (size_t s = 0; s < segments; s++) {
        // With 2 threads there are 4 slots: segment 4 takes slot 0, so it waits until s is 1 and
        // segment 0 has been joined.
        for (; submitted < segments && submitted < s + jobs.size(); submitted++) {
            SegmentJob& job = jobs[submitted % jobs.size()];
            size_t start = submitted * segment, end = std::min(size, start + segment);
            WindowRange w = segmentWindow(start, end, size);
            job.input = {{data + w.start, size_t(w.start), size_t(w.end)}, start, end, chunk};
            pool.submit(job, bits, submitted);
        }
        SegmentJob& job = jobs[s % jobs.size()];
        pool.finish(job);
        const SegmentInput& in = job.input;
        if (!join.add(job.coded, job.chunks(), in.window.at(in.start), in.end - in.start)) {
            for (size_t later = s + 1; later < submitted; later++)
                pool.abandon(jobs[later % jobs.size()]);
            return join.finish();
        }
        if (options.progress) options.progress(in.end);
    }
    return join.finish();
}

} // namespace pack
