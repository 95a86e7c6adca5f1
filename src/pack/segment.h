// Segments: the pieces of a file that are parsed and coded apart, on any
// thread, and joined into one stream.
//
// A segment is a run of whole chunks, parsed by a fresh match finder that
// first takes in the window behind it. Segments are fixed by the data alone,
// so the stream is the same however many threads parse, and whichever order
// they finish in. Where a segment's control bytes land depends only on the
// count of code bits before it, so a segment is coded as soon as the segments
// before it have counted theirs, which is quick beside parsing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "pack/fast_parse.h"
#include "pack/optimal_parse.h"
#include "pack/stream_writer.h"

namespace pack {

// Files are parsed in segments of this many chunks.
const int chunksPerSegment = 16;

// The bytes a segment's parse reads around its own: behind it the match
// window and, further, the 256 bytes that the length-2 check may look at
// from the window's first position; ahead of it the longest match and the
// eight bytes a comparison reads at once. With these bytes in memory the
// parse is the same as with the whole file.
const size_t segmentBefore = size_t(maxDistance) + size_t(maxShortDistance);
const size_t segmentAfter = size_t(maxMatch) + 8;

// Where a segment [start, end) of data of `size` bytes needs its window.
struct WindowRange {
    uint64_t start, end;
};
inline WindowRange segmentWindow(uint64_t start, uint64_t end, uint64_t size) {
    return {start > segmentBefore ? start - segmentBefore : 0,
            size - end > segmentAfter ? end + segmentAfter : size};
}

// A segment and the bytes around it. The window ends at the segment's end
// only where the data does: then the segment ends the stream.
struct SegmentInput {
    Window window;
    size_t start, end;
    size_t chunk; // output bytes per chunk
    bool last() const { return window.end == end; }
};

// A parse of a segment: its tokens, and how many of them each chunk takes.
struct ParsedSegment {
    std::vector<Token> tokens;
    std::vector<size_t> chunkTokens;
};

// The parser of a level, for one thread.
class SegmentParser {
  public:
    explicit SegmentParser(int level);
    void parse(const SegmentInput& in, ParsedSegment& out);

  private:
    std::variant<FastParser, OptimalParser> parser_;
};

// The code bits the segment's tokens take, chunk ends included.
uint64_t countCodeBits(const SegmentInput& in, const ParsedSegment& parsed);

// Codes the segment behind `codeBitsBefore` code bits of its stream: the
// writer's first byte then holds the bits for the stream's last control
// byte so far.
void codeSegment(const SegmentInput& in, const ParsedSegment& parsed, uint64_t codeBitsBefore,
                 StreamWriter& out);

} // namespace pack
