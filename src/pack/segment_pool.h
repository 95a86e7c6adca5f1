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

struct SegmentJob;

// One stream's segments as their counts of code bits come in: a segment is
// coded once every segment before it has counted.
struct StreamBits {
    std::vector<SegmentJob*> jobs; // by segment, as submitted
    std::vector<uint64_t> after;   // the stream's code bits at the end of each segment
    size_t known = 0;              // segments whose `after` is set, from the first on
    bool abandoned = false;        // nothing more of it is coded
    std::exception_ptr failure;    // what a segment of it failed with, which ends them all
};

// One segment's work: its input, and what the pool makes of it.
struct SegmentJob {
    SegmentInput input;
    std::vector<uint8_t> buffer; // the window's bytes where they are read from a file
    ParsedSegment parsed;
    StreamWriter coded;
    uint32_t chunks() const { return uint32_t(parsed.chunkTokens.size()); }

    // The pool's.
    enum class State { idle, toParse, parsing, counted, toCode, coding, done };
    State state = State::idle;
    StreamBits* stream = nullptr;
    size_t index = 0; // in the stream
    uint64_t codeBits = 0, codeBitsBefore = 0;
    bool codedInParse = false;
    std::exception_ptr failure;
};

// Nothing ever waits for a count: a segment parsed before those ahead of it
// have counted is left counted, and whoever brings in the count it waits
// for queues it to be coded. So no thread is held up by another's segment,
// only the caller waits, and only for work that is under way. A segment too
// small to pay for another thread is parsed by the caller as it is given.
class SegmentPool {
  public:
    // How a segment is parsed: by the thread's parser, unless a test puts in
    // a step that fails.
    using ParseStep = void (*)(SegmentParser& parser, const SegmentInput& in, ParsedSegment& out);

    // `threads` in all: the caller, which works while it waits for a job,
    // and up to threads - 1 more, started as segments need them. On one
    // thread the caller does all the work, in order, and never waits.
    SegmentPool(int level, int threads, ParseStep parse = nullptr);
    ~SegmentPool();
    SegmentPool(const SegmentPool&) = delete;
    SegmentPool& operator=(const SegmentPool&) = delete;

    // Adds `job` as segment `index` of `stream`, behind the segments of the
    // stream added before it, or parses it at once. The job and the stream
    // stay in place until the job is finished or abandoned.
    void submit(SegmentJob& job, StreamBits& stream, size_t index);
    // Waits until the job is done, working meanwhile, and rethrows what it
    // failed with. Jobs are finished in the order they were submitted.
    void finish(SegmentJob& job);
    // Gives the job's stream up, and waits until no thread works on the job.
    void abandon(SegmentJob& job);

  private:
    void work();
    // Takes a job and does one step of it, coding before parsing; false when
    // there is none. Called with the lock held, which it lets go meanwhile.
    bool step(std::unique_lock<std::mutex>& lock, SegmentParser& parser);
    void parse(SegmentJob& job, SegmentParser& parser, std::unique_lock<std::mutex>& lock);
    void code(SegmentJob& job, std::unique_lock<std::mutex>& lock);
    // Whether a thread of the pool should parse the job, or the caller at
    // once: by the time that recent parses have taken per byte.
    bool worthHandingOn(const SegmentJob& job) const;
    SegmentParser& ownParser();
    // Queues for coding the segments whose counts before them are all in,
    // but for `keep`, which the caller codes: whether it was among them.
    bool queueCodable(StreamBits& stream, SegmentJob* keep);
    void failed(SegmentJob& job);
    // Ends a job of an abandoned stream without coding it.
    void endUncoded(SegmentJob& job);

    const int level_;
    const int threads_;
    const bool alone_;
    const ParseStep parse_;
    std::mutex mutex_;
    std::condition_variable work_; // a job to parse or code, or the end
    std::condition_variable done_; // a job done, or one to code
    std::deque<SegmentJob*> toParse_, toCode_;
    bool stop_ = false;
    int idle_ = 0; // workers waiting for a job
    // The time and the bytes of the parses so far, recent ones weighing most.
    double recentNanoseconds_ = 0, recentBytes_ = 0;
    std::unique_ptr<SegmentParser> own_; // the caller's, made when first needed
    std::vector<std::thread> workers_;
};

} // namespace pack
