// The one driver of the encoder: reads in flight between a reading side and
// a writing side. Segments to pack go to the pool as they are given and
// come back coded; pieces to store pass as they are. Both are taken back in
// the order they were given, at most two a thread at once, which bounds the
// memory whatever the inputs' sizes. A stream whose join outgrows its
// limit is abandoned: its later segments are dropped as they come.
#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "pack/segment_pool.h"
#include "pack/stream_join.h"

namespace pack {

// One read of an input: a segment to pack, or a piece to store in
// job.buffer.
struct Piece {
    SegmentJob job;
    size_t stream = 0; // the input it is of, counted from 0 in the order given
    size_t index = 0;  // its place in the stream; 0 begins a new stream
    bool packed = false;
    bool last = false;      // the stream's last
    size_t storedBytes = 0; // of a piece to store
};

class SegmentFlight {
  public:
    // `threads` in all, the caller's among them; at level 0 nothing is
    // packed and no pool is made.
    SegmentFlight(int level, int threads);
    ~SegmentFlight();
    SegmentFlight(const SegmentFlight&) = delete;
    SegmentFlight& operator=(const SegmentFlight&) = delete;

    // A piece to fill and send, or nullptr while as many as the bound are
    // in flight.
    Piece* free();
    void send(Piece& piece);
    // The oldest piece in flight, a segment coded (rethrowing what its
    // coding failed with), or nullptr when none is; the pieces of an
    // abandoned stream are dropped on the way. Hand it back with release.
    Piece* take();
    void release(Piece& piece);
    // Joins a taken segment behind the ones before it. False once the
    // stream is longer than the join's limit: then it is abandoned.
    bool join(Piece& piece, StreamJoin& join);
    // Nothing more of the stream is coded or taken.
    void abandon(size_t stream);

  private:
    std::vector<Piece> pieces_;
    std::vector<Piece*> free_;
    std::deque<Piece*> flight_; // sent, in order, not yet taken
    std::deque<StreamBits> streams_;
    size_t streamsFrom_ = 0;      // the stream of streams_.front()
    size_t abandoned_ = SIZE_MAX; // the last stream abandoned
    // Stopped before the pieces and streams that its threads work on go.
    std::unique_ptr<SegmentPool> pool_;
};

} // namespace pack
