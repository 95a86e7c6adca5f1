#include "pack/segment_pool.h"

#include <algorithm>
#include <utility>

namespace pack {

namespace {

void drop(std::deque<SegmentJob*>& queue, SegmentJob& job) {
    auto at = std::find(queue.begin(), queue.end(), &job);
    if (at != queue.end()) queue.erase(at);
}

} // namespace

SegmentPool::SegmentPool(int level, int threads, ParseStep parse)
    : level_(level), alone_(threads <= 1), parse_(parse) {
    for (int t = 1; t < threads; t++) workers_.emplace_back([this] { work(); });
}

SegmentPool::~SegmentPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void SegmentPool::submit(SegmentJob& job, StreamBits& stream, size_t index) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stream.jobs.size() <= index) {
            stream.jobs.resize(index + 1);
            stream.after.resize(index + 1);
        }
        stream.jobs[index] = &job;
        job.stream = &stream;
        job.index = index;
        job.failure = nullptr;
        if (stream.abandoned) {
            endUncoded(job);
            return;
        }
        job.state = SegmentJob::State::toParse;
        toParse_.push_back(&job);
    }
    work_.notify_one();
}

void SegmentPool::work() {
    SegmentParser parser(level_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || !toParse_.empty() || !toCode_.empty(); });
        if (stop_) return;
        step(lock, parser);
    }
}

bool SegmentPool::step(std::unique_lock<std::mutex>& lock, SegmentParser& parser) {
    // Coding first: it is short, and what the segments behind wait for.
    std::deque<SegmentJob*>& queue = !toCode_.empty() ? toCode_ : toParse_;
    if (queue.empty()) return false;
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
    // Alone, every segment before this one is coded already: the coding
    // gives the count, and nobody waits for it meanwhile.
    const uint64_t before = job.index == 0 ? 0 : job.stream->after[job.index - 1];
    lock.unlock();
    try {
        if (parse_)
            parse_(parser, job.input, job.parsed);
        else
            parser.parse(job.input, job.parsed);
        if (alone_) {
            codeSegment(job.input, job.parsed, before, job.coded);
            job.codeBits = job.coded.codeBits();
        } else {
            job.codeBits = countCodeBits(job.input, job.parsed);
        }
    } catch (...) {
        lock.lock();
        return failed(job);
    }
    lock.lock();
    StreamBits& stream = *job.stream;
    if (stream.abandoned) return endUncoded(job);
    job.state = SegmentJob::State::counted;
    queueCodable(stream);
}

void SegmentPool::queueCodable(StreamBits& stream) {
    bool queued = false;
    while (stream.known < stream.jobs.size()) {
        SegmentJob& next = *stream.jobs[stream.known];
        if (next.state != SegmentJob::State::counted) break;
        next.codeBitsBefore = stream.known == 0 ? 0 : stream.after[stream.known - 1];
        stream.after[stream.known] = next.codeBitsBefore + next.codeBits;
        stream.known++;
        if (alone_) { // coded as it was parsed
            next.state = SegmentJob::State::done;
            continue;
        }
        next.state = SegmentJob::State::toCode;
        toCode_.push_back(&next);
        queued = true;
    }
    if (queued) work_.notify_all();
    done_.notify_all(); // the caller codes too
}

void SegmentPool::code(SegmentJob& job, std::unique_lock<std::mutex>& lock) {
    job.state = SegmentJob::State::coding;
    lock.unlock();
    try {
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
    if (!own_) own_ = std::make_unique<SegmentParser>(level_);
    while (job.state != SegmentJob::State::done) {
        // Only work that others have under way is left to wait for.
        if (!step(lock, *own_)) done_.wait(lock);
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
    if (job.state != SegmentJob::State::parsing && job.state != SegmentJob::State::coding)
        job.state = SegmentJob::State::done;
    done_.wait(lock, [&] { return job.state == SegmentJob::State::done; });
    job.state = SegmentJob::State::idle;
    job.failure = nullptr;
}

} // namespace pack
