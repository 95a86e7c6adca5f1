// The segment pool when a parse fails: no segment of that stream may come
// back as if it were coded.
#include "pack/segment_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "pack_test_support.h"

namespace {

using namespace packtest;

const size_t segmentSize = size_t(pack::chunksPerSegment) * size_t(pack::chunkOutput);

std::atomic<bool> laterFailed{false};

// The second segment fails; the first is still being parsed when it does,
// and ends its parse only once the failure is in.
void parseFailingSecond(pack::SegmentParser& parser, const pack::SegmentInput& in,
                        pack::ParsedSegment& out) {
    if (in.start != 0) {
        laterFailed = true;
        throw std::runtime_error("no memory for the second segment");
    }
    while (!laterFailed) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    parser.parse(in, out);
}

pack::SegmentInput segment(const Bytes& data, size_t index) {
    size_t start = index * segmentSize, end = std::min(data.size(), start + segmentSize);
    pack::WindowRange w = pack::segmentWindow(start, end, data.size());
    return {{data.data() + w.start, size_t(w.start), size_t(w.end)},
            start,
            end,
            size_t(pack::chunkOutput)};
}

// The first segment as a pool alone codes it.
Bytes codedAlone(const Bytes& data) {
    pack::SegmentPool pool(9, 1);
    pack::StreamBits stream;
    pack::SegmentJob job;
    job.input = segment(data, 0);
    pool.submit(job, stream, 0);
    pool.finish(job);
    return job.coded.bytes();
}

TEST(SegmentPool, EarlierSegmentOfAFailedStreamFailsToo) {
    const Bytes data = prose(2 * segmentSize, 7);
    const Bytes first = codedAlone(data);
    for (int threads : {2, 3}) {
        laterFailed = false;
        pack::SegmentPool pool(9, threads, parseFailingSecond);
        pack::StreamBits stream;
        pack::SegmentJob jobs[2];
        for (size_t i = 0; i < 2; i++) {
            jobs[i].input = segment(data, i);
            pool.submit(jobs[i], stream, i);
        }
        // Finished in order, the first either fails with the stream or
        // comes back coded as it would have been alone: never half done.
        bool failed = false;
        try {
            pool.finish(jobs[0]);
        } catch (const std::runtime_error&) {
            failed = true;
        }
        if (!failed) {
            EXPECT_EQ(jobs[0].coded.bytes(), first) << threads << " threads";
        }
        EXPECT_THROW(pool.finish(jobs[1]), std::runtime_error) << threads << " threads";
    }
}

} // namespace
