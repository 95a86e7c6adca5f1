// The encoder's driver across streams: a stream that outgrows its limit is
// dropped with the segments it still has in flight, and the stream behind
// it comes out as it would alone.
#include "pack/segment_flight.h"

#include <gtest/gtest.h>

#include "pack_test_support.h"

namespace {

using namespace packtest;

const size_t segmentSize = size_t(pack::chunksPerSegment) * size_t(pack::chunkOutput);

// Sends every segment of `data` as stream `stream`, as far as the flight
// takes them; the index of the next one to send is kept in `sent`.
void sendSegments(pack::SegmentFlight& flight, const Bytes& data, size_t stream, size_t& sent) {
    const size_t segments = (data.size() + segmentSize - 1) / segmentSize;
    for (pack::Piece* p; sent < segments && (p = flight.free()) != nullptr; sent++) {
        const size_t start = sent * segmentSize, end = std::min(data.size(), start + segmentSize);
        const pack::WindowRange w = pack::segmentWindow(start, end, data.size());
        p->job.input = {{data.data() + w.start, size_t(w.start), size_t(w.end)},
                        start,
                        end,
                        size_t(pack::chunkOutput)};
        p->stream = stream;
        p->index = sent;
        p->packed = true;
        p->last = p->job.input.last();
        flight.send(*p);
    }
}

TEST(SegmentFlight, StreamOverItsLimitIsDroppedAndTheNextComesOutWhole) {
    const Bytes first = prose(5 * segmentSize, 3), second = prose(3 * segmentSize + 999, 4);
    for (int threads : {1, 2, 4}) {
        pack::SegmentFlight flight(9, threads);
        Bytes firstBytes, secondBytes;
        pack::StreamJoin tooSmall(
            10, [&](const uint8_t* b, size_t n) { firstBytes.insert(firstBytes.end(), b, b + n); });
        pack::StreamJoin whole(UINT64_MAX, [&](const uint8_t* b, size_t n) {
            secondBytes.insert(secondBytes.end(), b, b + n);
        });
        size_t sentFirst = 0, sentSecond = 0, joinedFirst = 0;
        bool firstFailed = false;
        for (;;) {
            sendSegments(flight, first, 0, sentFirst);
            if (sentFirst == 5) sendSegments(flight, second, 1, sentSecond);
            pack::Piece* p = flight.take();
            if (p == nullptr) break;
            if (p->stream == 0) {
                joinedFirst++;
                ASSERT_FALSE(firstFailed) << "a segment of a dropped stream was taken";
                firstFailed = !flight.join(*p, tooSmall);
                // Reading stops with the stream, as korval's does.
                if (firstFailed) sentFirst = 5;
            } else {
                EXPECT_TRUE(flight.join(*p, whole));
            }
            flight.release(*p);
        }
        EXPECT_TRUE(firstFailed);
        EXPECT_EQ(joinedFirst, 1u) << threads << " threads";
        EXPECT_FALSE(tooSmall.finish().complete);
        whole.finish();
        EXPECT_EQ(secondBytes, encodeAt(second, 9)) << threads << " threads";
    }
}

} // namespace
