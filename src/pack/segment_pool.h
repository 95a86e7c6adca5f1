// Segments parsed and coded by a fixed number of threads, the caller's among
// them, and taken back in the order they were given.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pack/segment.h"

namespace pack {

// The code bits of one stream's segments as their counts come in: a segment
// is coded once every segment before it has counted.
struct StreamBits {
    std::vector<uint64_t> after; // the stream's code bits at the end of each segment
    size_t known = 0;            // segments whose count is in, from the first on
    bool abandoned = false;      // nothing more of it is coded
};

// One segment's work: its input, and what the pool makes of it.
struct SegmentJob {
    SegmentInput input;
    std::vector<uint8_t> buffer; // the window's bytes where they are read from a file
    ParsedSegment parsed;
    StreamWriter coded;
    uint32_t chunks() const { return uint32_t(parsed.chunkTokens.size()); }

    // The pool's.
    enum class State { idle, queued, running, done } state = State::idle;
    StreamBits* stream = nullptr;
    size_t index = 0; // in the stream
    std::exception_ptr failure;
};

class SegmentPool {
  public:
    // `threads` in all: the caller, which runs a job when it waits for one
    // that nobody has taken, and threads - 1 more. A job that is waited for
    // has every job before it done, so it never waits itself, and one thread
    // does all the work without ever waiting.
    SegmentPool(int level, int threads);
    ~SegmentPool();
    SegmentPool(const SegmentPool&) = delete;
    SegmentPool& operator=(const SegmentPool&) = delete;

    // Adds `job` as segment `index` of `stream`, behind the segments of the
    // stream added before it. The job and the stream stay in place until the
    // job is finished or abandoned.
    void submit(SegmentJob& job, StreamBits& stream, size_t index);
    // Waits until the job is done, and rethrows what it failed with. Jobs
    // are finished in the order they were submitted.
    void finish(SegmentJob& job);
    // Gives the job's stream up, and waits until no thread works on the job.
    void abandon(SegmentJob& job);

  private:
    void work();
    void run(SegmentJob& job, SegmentParser& parser);

    const int level_;
    std::mutex mutex_;
    // Each waits for one thing, so that a change wakes only who waits for it.
    std::condition_variable queued_;  // a job to take, or the end
    std::condition_variable counted_; // a segment's count of code bits
    std::condition_variable done_;    // a job done
    std::deque<SegmentJob*> queue_;
    bool stop_ = false;
    std::unique_ptr<SegmentParser> own_; // the caller's, made when first needed
    std::vector<std::thread> workers_;
};

} // namespace pack
