#include "pack/encoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pack/codes.h"
#include "pack/crc.h"
#include "pack/fast_parse.h"
#include "pack/optimal_parse.h"

namespace pack {

namespace {

struct Level {
    bool optimal;
    int treeDepth;     // optimal levels: the match finder's depth limit
    int niceLength;    // and the length taken without weighing; 0 for none
    FastSettings fast; // the other levels
};

const Level levels[maxLevel + 1] = {
    {false, 0, 0, {1, 16, false, 32}}, // 0 stores; never encoded
    {false, 0, 0, {1, 16, false, 32}},
    {false, 0, 0, {4, 32, false, 0}},
    {false, 0, 0, {8, 64, true, 0}},
    {false, 0, 0, {16, 128, true, 0}},
    {false, 0, 0, {64, maxMatch, true, 0}},
    {true, 4, 24, {}},
    {true, 8, 48, {}},
    {true, 32, 128, {}},
    {true, TreeMatchFinder::unlimited, 0, {}},
};

// Either kind of parser behind one face.
class Parser {
  public:
    explicit Parser(const Level& level) {
        if (level.optimal)
            optimal_ = std::make_unique<OptimalParser>(level.treeDepth, level.niceLength);
        else
            fast_ = std::make_unique<FastParser>(level.fast);
    }
    // Ready to parse from `start`, with the window before it taken in.
    void begin(const uint8_t* data, size_t size, size_t start) {
        size_t from = start > size_t(maxDistance) ? start - maxDistance : 0;
        if (optimal_) {
            optimal_->reset(data, size);
            optimal_->skip(from, start);
        } else {
            fast_->reset(data, size);
            fast_->skip(from, start);
        }
    }
    void parse(size_t start, size_t end, std::vector<Token>& out) {
        if (optimal_)
            optimal_->parse(start, end, out);
        else
            fast_->parse(start, end, out);
    }

  private:
    std::unique_ptr<OptimalParser> optimal_;
    std::unique_ptr<FastParser> fast_;
};

// Files are parsed in segments of whole chunks, each from a fresh match
// finder that first takes in the window before it. The segments are fixed
// by the data alone, so the stream is the same however many threads parse.

struct Segment {
    std::vector<Token> tokens;
    std::vector<size_t> chunkTokens; // tokens per chunk
};

void parseSegment(Parser& parser, const uint8_t* data, size_t size, size_t start, size_t end,
                  size_t chunk, Segment& out) {
    out.tokens.clear();
    out.chunkTokens.clear();
    parser.begin(data, size, start);
    for (size_t c = start; c == start || c < end; c += chunk) {
        size_t before = out.tokens.size();
        parser.parse(c, std::min(end, c + chunk), out.tokens);
        out.chunkTokens.push_back(out.tokens.size() - before);
    }
}

// Segments handed out to workers in order and taken back in order, with a
// bounded number in flight.
class SegmentPipeline {
  public:
    SegmentPipeline(const Level& level, int threads, const uint8_t* data, size_t size, size_t chunk,
                    size_t segment)
        : data_(data), size_(size), chunk_(chunk), segment_(segment),
          count_(size == 0 ? 1 : (size + segment - 1) / segment), slots_(size_t(threads) * 2) {
        for (size_t i = 0; i < slots_.size(); i++) slots_[i].next = i;
        for (int t = 0; t < threads; t++) {
            workers_.emplace_back([this, &level] {
                Parser parser(level);
                for (;;) {
                    size_t s = next_.fetch_add(1);
                    if (s >= count_) return;
                    Slot& slot = slots_[s % slots_.size()];
                    {
                        std::unique_lock<std::mutex> lock(mutex_);
                        changed_.wait(lock, [&] { return stop_ || slot.next == s; });
                        if (stop_) return;
                    }
                    size_t start = s * segment_;
                    parseSegment(parser, data_, size_, start, std::min(size_, start + segment_),
                                 chunk_, slot.segment);
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        slot.ready = true;
                    }
                    changed_.notify_all();
                }
            });
        }
    }
    ~SegmentPipeline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    size_t count() const { return count_; }
    // Segment s, once parsed; valid until release(s).
    const Segment& take(size_t s) {
        Slot& slot = slots_[s % slots_.size()];
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slot.next == s && slot.ready; });
        return slot.segment;
    }
    void release(size_t s) {
        Slot& slot = slots_[s % slots_.size()];
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.ready = false;
            slot.next = s + slots_.size();
        }
        changed_.notify_all();
    }

  private:
    struct Slot {
        size_t next = 0; // the segment this slot takes next
        bool ready = false;
        Segment segment;
    };
    const uint8_t* data_;
    size_t size_, chunk_, segment_, count_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
};

} // namespace

EncodedStream encodeMethod2(const uint8_t* data, size_t size, const EncodeOptions& options,
                            const ByteSink& sink) {
    int levelNumber = std::clamp(options.level, minLevel, maxLevel);
    const Level& level = levels[levelNumber];
    const size_t chunk = size_t(std::clamp(options.chunkSize, 1, chunkOutput));
    const size_t segment = chunk * chunksPerSegment;
    size_t segments = size == 0 ? 1 : (size + segment - 1) / segment;
    // Asked once: the system answers through a file, slow beside a small file's parse.
    static const int processors = int(std::thread::hardware_concurrency());
    int threads = options.threads > 0 ? options.threads : processors;
    threads = int(std::min<size_t>(size_t(std::max(threads, 1)), segments));

    EncodedStream result = {true, 0, 0, crc16(0, data, size), 0};
    StreamWriter writer;
    auto hand = [&](size_t count) {
        const uint8_t* bytes = writer.bytes().data();
        result.packedCrc = crc16(result.packedCrc, bytes, count);
        result.size += count;
        sink(bytes, count);
        writer.discard(count);
    };

    // One segment is parsed right here; more go to threads.
    std::unique_ptr<SegmentPipeline> pipeline;
    std::unique_ptr<Parser> inlineParser;
    Segment inlineSegment;
    if (threads > 1)
        pipeline = std::make_unique<SegmentPipeline>(level, threads, data, size, chunk, segment);
    else
        inlineParser = std::make_unique<Parser>(level);

    size_t pos = 0;
    for (size_t s = 0; s < segments; s++) {
        const Segment* seg = &inlineSegment;
        size_t start = s * segment;
        if (pipeline)
            seg = &pipeline->take(s);
        else
            parseSegment(*inlineParser, data, size, start, std::min(size, start + segment), chunk,
                         inlineSegment);
        const Token* t = seg->tokens.data();
        for (size_t c = 0; c < seg->chunkTokens.size(); c++) {
            for (size_t k = 0; k < seg->chunkTokens[c]; k++, t++) {
                if (t->distance == 0)
                    writer.literals(data + pos, t->length);
                else
                    writer.match(t->length, t->distance);
                pos += t->length;
            }
            writer.chunkEnd(pos < size);
            result.chunkEnds++;
        }
        if (pipeline) pipeline->release(s);
        hand(writer.settled());
        if (result.size + writer.bytes().size() > options.sizeLimit) {
            result.complete = false;
            return result;
        }
        if (options.progress) options.progress(pos);
    }
    hand(writer.bytes().size());
    return result;
}

} // namespace pack
