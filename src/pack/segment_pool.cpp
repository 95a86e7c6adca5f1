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
    changed_.notify_all();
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
    changed_.notify_all();
}

void SegmentPool::work() {
    SegmentParser parser(level_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        SegmentJob& job = *queue_.front();
        queue_.pop_front();
        job.state = SegmentJob::State::running;
        lock.unlock();
        run(job, parser);
        lock.lock();
        job.state = SegmentJob::State::done;
        changed_.notify_all();
    }
}

void SegmentPool::run(SegmentJob& job, SegmentParser& parser) {
    StreamBits& stream = *job.stream;
    try {
        parser.parse(job.input, job.parsed);
        const uint64_t own = countCodeBits(job.input, job.parsed);
        uint64_t before;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock,
                          [&] { return stream.known == job.index || stream.abandoned || stop_; });
            if (stream.abandoned || stop_) return;
            before = job.index == 0 ? 0 : stream.after[job.index - 1];
            stream.after[job.index] = before + own;
            stream.known++;
        }
        changed_.notify_all();
        codeSegment(job.input, job.parsed, before, job.coded);
    } catch (...) {
        job.failure = std::current_exception();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stream.abandoned = true; // its later segments would wait for this count
        }
        changed_.notify_all();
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
    changed_.wait(lock, [&] { return job.state == SegmentJob::State::done; });
    job.state = SegmentJob::State::idle;
    if (job.failure) std::rethrow_exception(std::exchange(job.failure, nullptr));
}

void SegmentPool::abandon(SegmentJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job.stream->abandoned = true;
    changed_.notify_all();
    if (job.state == SegmentJob::State::queued) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
        job.state = SegmentJob::State::done;
    }
    changed_.wait(lock, [&] { return job.state == SegmentJob::State::done; });
    job.state = SegmentJob::State::idle;
    job.failure = nullptr;
}

} // namespace pack
