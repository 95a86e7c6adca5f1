#include "pack/segment_pool.h"

#include <algorithm>
#include <utility>

namespace pack {

SegmentPool::SegmentPool(int level, int threads) : level_(level) {
    for (int t = 1; t < threads; t++) workers_.emplace_back([this] { work(); });
}

SegmentPool::~SegmentPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    queued_.notify_all();
    counted_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void SegmentPool::submit(SegmentJob& job, StreamBits& stream, size_t index) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stream.after.size() <= index) stream.after.resize(index + 1);
        job.stream = &stream;
        job.index = index;
        job.failure = nullptr;
        job.state = SegmentJob::State::queued;
        queue_.push_back(&job);
    }
    queued_.notify_one();
}

void SegmentPool::work() {
    SegmentParser parser(level_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        SegmentJob& job = *queue_.front();
        queue_.pop_front();
        job.state = SegmentJob::State::running;
        lock.unlock();
        run(job, parser);
        lock.lock();
        job.state = SegmentJob::State::done;
        done_.notify_all();
    }
}

void SegmentPool::run(SegmentJob& job, SegmentParser& parser) {
    StreamBits& stream = *job.stream;
    try {
        parser.parse(job.input, job.parsed);
        // Alone, every segment before this one is coded already, and nobody
        // waits for this one's count: the coding gives it.
        const bool alone = workers_.empty();
        const uint64_t own = alone ? 0 : countCodeBits(job.input, job.parsed);
        uint64_t before;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            counted_.wait(lock,
                          [&] { return stream.known == job.index || stream.abandoned || stop_; });
            if (stream.abandoned || stop_) return;
            before = job.index == 0 ? 0 : stream.after[job.index - 1];
        }
        if (alone) codeSegment(job.input, job.parsed, before, job.coded);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stream.after[job.index] = before + (alone ? job.coded.codeBits() : own);
            stream.known++;
        }
        counted_.notify_all();
        if (!alone) codeSegment(job.input, job.parsed, before, job.coded);
    } catch (...) {
        job.failure = std::current_exception();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stream.abandoned = true; // its later segments would wait for this count
        }
        counted_.notify_all();
    }
}

void SegmentPool::finish(SegmentJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (job.state == SegmentJob::State::queued) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
        job.state = SegmentJob::State::running;
        lock.unlock();
        if (!own_) own_ = std::make_unique<SegmentParser>(level_);
        run(job, *own_);
        lock.lock();
        job.state = SegmentJob::State::done;
    }
    done_.wait(lock, [&] { return job.state == SegmentJob::State::done; });
    job.state = SegmentJob::State::idle;
    if (job.failure) std::rethrow_exception(std::exchange(job.failure, nullptr));
}

void SegmentPool::abandon(SegmentJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job.stream->abandoned = true;
    counted_.notify_all();
    if (job.state == SegmentJob::State::queued) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
        job.state = SegmentJob::State::done;
    }
    done_.wait(lock, [&] { return job.state == SegmentJob::State::done; });
    job.state = SegmentJob::State::idle;
    job.failure = nullptr;
}

} // namespace pack
