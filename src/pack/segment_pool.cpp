#include "pack/segment_pool.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace pack {

namespace {

// A segment goes to another thread only when its parse is expected to take
// longer than this; the caller parses it at once otherwise. Waking a thread
// and waiting for it costs about as much: on thousands of small files at the
// fast levels, handing every file on made each thread beyond the first a
// loss. The rate is measured, not guessed per level: it varies with the data
// as much (random bytes parse ten times faster than text at -9).
const double handOffNanoseconds = 20e3;
// Before the first parse has given a rate, a segment this large goes on.
const size_t firstHandOffBytes = 64 << 10;

void drop(std::deque<SegmentJob*>& queue, SegmentJob& job) {
    auto at = std::find(queue.begin(), queue.end(), &job);
    if (at != queue.end()) queue.erase(at);
}

} // namespace

SegmentPool::SegmentPool(int level, int threads, ParseStep parse)
    : level_(level), threads_(threads), alone_(threads <= 1), parse_(parse) {}

SegmentPool::~SegmentPool() {
    {
        // Set under the mutex, so that a worker cannot test the flag, miss the change and then
        // sleep through the notification. Queued jobs are left undone.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void SegmentPool::submit(SegmentJob& job, StreamBits& stream, size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stream.jobs.size() <= index) {
        stream.jobs.resize(index + 1);
        stream.after.resize(index + 1);
    }
    stream.jobs[index] = &job;
    job.stream = &stream;
    job.index = index;
    job.failure = nullptr;
    if (stream.abandoned) return endUncoded(job);
    job.state = SegmentJob::State::toParse;
    if (!worthHandingOn(job)) return parse(job, ownParser(), lock);
    toParse_.push_back(&job);
    // A thread more only when those waiting are fewer than the segments.
    if (toParse_.size() > size_t(idle_) && int(workers_.size()) + 1 < threads_)
        workers_.emplace_back([this] { work(); });
    lock.unlock();
    work_.notify_one();
}

bool SegmentPool::worthHandingOn(const SegmentJob& job) const {
    if (alone_) return false;
    const size_t bytes = job.input.end - job.input.start;
    // Before anything is parsed, a small segment is parsed to learn the rate.
    if (recentBytes_ == 0) return bytes >= firstHandOffBytes;
    return double(bytes) * recentNanoseconds_ / recentBytes_ > handOffNanoseconds;
}

SegmentParser& SegmentPool::ownParser() {
    if (!own_) own_ = std::make_unique<SegmentParser>(level_);
    return *own_;
}

void SegmentPool::work() {
    SegmentParser parser(level_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        idle_++;
        work_.wait(lock, [&] { return stop_ || !toParse_.empty() || !toCode_.empty(); });
        idle_--;
        if (stop_) return;
        step(lock, parser);
    }
}

bool SegmentPool::step(std::unique_lock<std::mutex>& lock, SegmentParser& parser) {
    // Coding first: it is short, and what the segments behind wait for.
    std::deque<SegmentJob*>& queue = !toCode_.empty() ? toCode_ : toParse_;
    if (queue.empty()) return false;
    // Taking the job off the queue under the lock gives it to one thread alone; from here its
    // state tells where it is.
    SegmentJob& job = *queue.front();
    queue.pop_front();
    if (job.state == SegmentJob::State::toCode)
        code(job, lock);
    else
        parse(job, parser, lock);
    return true;
}

void SegmentPool::parse(SegmentJob& job, SegmentParser& parser,
                        std::unique_lock<std::mutex>& lock) {
    job.state = SegmentJob::State::parsing;
    StreamBits& stream = *job.stream;
    // Once every segment before this one has counted, its place is known:
    // it is coded as it is parsed, and the coding gives its count. So are a
    // small file's one segment and, alone, every segment.
    job.codedInParse = stream.known == job.index;
    const uint64_t before = job.index == 0 ? 0 : stream.after[job.index - 1];
    const auto start = std::chrono::steady_clock::now();
    lock.unlock();
    try {
        if (parse_)
            parse_(parser, job.input, job.parsed);
        else
            parser.parse(job.input, job.parsed);
        if (job.codedInParse) {
            codeSegment(job.input, job.parsed, before, job.coded);
            job.codeBits = job.coded.codeBits();
        } else {
            job.codeBits = countCodeBits(job.input, job.parsed);
        }
    } catch (...) {
        lock.lock();
        return failed(job);
    }
    const double took =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    lock.lock();
    // Sums, not a mean of rates: a tiny file's parse, most of it the
    // parser's start, would make every byte look dear.
    recentNanoseconds_ += took - recentNanoseconds_ / 8;
    recentBytes_ += double(job.input.end - job.input.start) - recentBytes_ / 8;
    if (stream.abandoned) return endUncoded(job);
    job.state = SegmentJob::State::counted;
    // A segment that can be coded at once is coded here: handing it on
    // would cost more than the coding.
    if (queueCodable(stream, &job)) code(job, lock);
}

bool SegmentPool::queueCodable(StreamBits& stream, SegmentJob* keep) {
    bool kept = false;
    int queued = 0;
    while (stream.known < stream.jobs.size()) {
        SegmentJob& next = *stream.jobs[stream.known];
        if (next.state != SegmentJob::State::counted) break;
        next.codeBitsBefore = stream.known == 0 ? 0 : stream.after[stream.known - 1];
        stream.after[stream.known] = next.codeBitsBefore + next.codeBits;
        stream.known++;
        if (next.codedInParse) {
            next.state = SegmentJob::State::done;
            continue;
        }
        next.state = SegmentJob::State::toCode;
        if (&next == keep) {
            kept = true;
            continue;
        }
        toCode_.push_back(&next);
        queued++;
    }
    // One thread for each, not all of them for every one.
    for (; queued > 0; queued--) work_.notify_one();
    done_.notify_all(); // the caller codes too
    return kept;
}

void SegmentPool::code(SegmentJob& job, std::unique_lock<std::mutex>& lock) {
    job.state = SegmentJob::State::coding;
    lock.unlock();
    try {
        // Needs no lock: codeBitsBefore was fixed before the job was queued, and no other thread
        // takes a job in this state.
        codeSegment(job.input, job.parsed, job.codeBitsBefore, job.coded);
    } catch (...) {
        lock.lock();
        return failed(job);
    }
    lock.lock();
    job.state = SegmentJob::State::done;
    done_.notify_all();
}

void SegmentPool::failed(SegmentJob& job) {
    job.failure = std::current_exception();
    job.state = SegmentJob::State::done;
    // The stream cannot be whole: every segment of it that is not coded yet
    // ends with this failure, those still being parsed or coded once they
    // are through, so that none is taken for coded.
    StreamBits& stream = *job.stream;
    stream.abandoned = true;
    stream.failure = job.failure;
    for (size_t i = 0; i < stream.jobs.size(); i++) {
        SegmentJob* other = stream.jobs[i];
        // A finished job may have gone on to another stream.
        if (other == nullptr || other->stream != &stream || other->index != i) continue;
        switch (other->state) {
        case SegmentJob::State::toParse: drop(toParse_, *other); break;
        case SegmentJob::State::toCode: drop(toCode_, *other); break;
        case SegmentJob::State::counted: break;
        default: continue;
        }
        endUncoded(*other);
    }
    done_.notify_all();
}

void SegmentPool::endUncoded(SegmentJob& job) {
    if (!job.failure) job.failure = job.stream->failure;
    job.state = SegmentJob::State::done;
    done_.notify_all();
}

void SegmentPool::finish(SegmentJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (job.state != SegmentJob::State::done) {
        // Only work that others have under way is left to wait for.
        if (!step(lock, ownParser())) done_.wait(lock);
    }
    job.state = SegmentJob::State::idle;
    if (job.failure) std::rethrow_exception(std::exchange(job.failure, nullptr));
}

void SegmentPool::abandon(SegmentJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job.stream->abandoned = true;
    switch (job.state) {
    case SegmentJob::State::toParse: drop(toParse_, job); break;
    case SegmentJob::State::toCode: drop(toCode_, job); break;
    default: break;
    }
    // A job in a thread's hands is set to done by that thread; any other is ended here, so the
    // wait returns at once.
    if (job.state != SegmentJob::State::parsing && job.state != SegmentJob::State::coding)
        job.state = SegmentJob::State::done;
    done_.wait(lock, [&] { return job.state == SegmentJob::State::done; });
    job.state = SegmentJob::State::idle;
    job.failure = nullptr;
}

} // namespace pack
