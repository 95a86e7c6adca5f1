/*
 * Passes a fixed set of pieces round: free() lends one, send() queues it, take() returns the
 * oldest and release() makes it free again. Packed pieces also go through the pool, and take()
 * waits until they are coded. Stored ones never touch it.
 */
#include "pack/segment_flight.h"

#include <algorithm>

#include "pack/levels.h"

namespace pack {

// The vector is never resized, so the pointers to its pieces stay valid.
SegmentFlight::SegmentFlight(int level, int threads) : pieces_(size_t(std::max(2, 2 * threads))) {
    for (Piece& p : pieces_) free_.push_back(&p);
    if (level != storingLevel) pool_ = std::make_unique<SegmentPool>(level, threads);
}

SegmentFlight::~SegmentFlight() {
    // No thread may go on with a segment whose piece goes.
    for (Piece* p : flight_)
        if (p->packed) pool_->abandon(p->job);
}

Piece* SegmentFlight::free() {
    if (free_.empty()) return nullptr;
    Piece* p = free_.back();
    free_.pop_back();
    return p;
}

void SegmentFlight::send(Piece& piece) {
    if (piece.index == 0) streams_.emplace_back();
    flight_.push_back(&piece);
    if (piece.packed) pool_->submit(piece.job, streams_.back(), piece.index);
}

Piece* SegmentFlight::take() {
    while (!flight_.empty()) {
        Piece& p = *flight_.front();
        flight_.pop_front();
        // A stream's bits go only once a piece of a later stream is at the front, when no earlier
        // piece is left in the queue.
        for (; streamsFrom_ < p.stream; streamsFrom_++) streams_.pop_front();
        if (p.stream != abandoned_) {
            if (p.packed) pool_->finish(p.job);
            return &p;
        }
        if (p.packed) pool_->abandon(p.job);
        release(p);
    }
    return nullptr;
}

void SegmentFlight::release(Piece& piece) { free_.push_back(&piece); }

bool SegmentFlight::join(Piece& piece, StreamJoin& join) {
    const SegmentInput& in = piece.job.input;
    if (join.add(piece.job.coded, piece.job.chunks(), in.window.at(in.start), in.end - in.start))
        return true;
    abandon(piece.stream);
    return false;
}

void SegmentFlight::abandon(size_t stream) { abandoned_ = stream; }

} // namespace pack
