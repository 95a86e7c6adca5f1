/*
 * Parses a segment into tokens, then counts or writes their code in a separate step. SegmentParser
 * holds the one parser its level calls for and restarts it for each segment, so nothing of an
 * earlier segment carries over. countCodeBits and codeSegment walk the tokens through the same
 * template, so the counter and the writer get the same calls in the same order.
 */
#include "pack/segment.h"

#include <algorithm>

#include "pack/levels.h"

namespace pack {

namespace {

struct Level {
    bool optimal = false;
    int treeDepth = 0;      // optimal levels: the match finder's depth limit
    int niceLength = 0;     // and the length taken without weighing; 0 for none
    FastSettings fast = {}; // the other levels
};

const FastSettings fastest = {.depth = 1, .niceLength = 16, .lazy = false, .skipAfter = 32};

// Indexed by level number, so the order of the rows matters.
const Level levels[maxLevel + 1] = {
    {.fast = fastest}, // 0 stores; never encoded
    {.fast = fastest},
    {.fast = {.depth = 4, .niceLength = 32, .lazy = false, .skipAfter = 0}},
    {.fast = {.depth = 8, .niceLength = 64, .lazy = true, .skipAfter = 0}},
    {.fast = {.depth = 16, .niceLength = 128, .lazy = true, .skipAfter = 0}},
    {.fast = {.depth = 64, .niceLength = maxMatch, .lazy = true, .skipAfter = 0}},
    {.optimal = true, .treeDepth = 4, .niceLength = 24},
    {.optimal = true, .treeDepth = 8, .niceLength = 48},
    {.optimal = true, .treeDepth = 32, .niceLength = 128},
    {.optimal = true, .treeDepth = TreeMatchFinder::unlimited, .niceLength = 0},
};

std::variant<FastParser, OptimalParser> parserFor(int levelNumber) {
    // A number out of range takes the nearest level instead of reading past the table.
    const Level& level = levels[std::clamp(levelNumber, minLevel, maxLevel)];
    if (level.optimal)
        return std::variant<FastParser, OptimalParser>(std::in_place_type<OptimalParser>,
                                                       level.treeDepth, level.niceLength);
    return std::variant<FastParser, OptimalParser>(std::in_place_type<FastParser>, level.fast);
}

// Either parser, from a fresh start behind the segment's window.
template <class Parser> void parseWith(Parser& parser, const SegmentInput& in, ParsedSegment& out) {
    out.tokens.clear();
    out.chunkTokens.clear();
    parser.reset(in.window);
    // Matches reach back at most maxDistance, so only that much is taken in, though the window may
    // begin earlier.
    parser.skip(in.start > size_t(maxDistance) ? in.start - maxDistance : 0, in.start);
    // The first test lets an empty segment through once, which gives it one chunk without tokens.
    // With 10 bytes and chunks of 4, the chunks begin at 0, 4 and 8, and the last is cut to 2.
    for (size_t c = in.start; c == in.start || c < in.end; c += in.chunk) {
        size_t before = out.tokens.size();
        parser.parse(c, std::min(in.end, c + in.chunk), out.tokens);
        out.chunkTokens.push_back(out.tokens.size() - before);
    }
}

// Writing and counting alike.
template <class Writer>
void writeTokens(const SegmentInput& in, const ParsedSegment& parsed, Writer& w) {
    const Token* t = parsed.tokens.data();
    size_t pos = in.start;
    for (size_t count : parsed.chunkTokens) {
        for (const Token* end = t + count; t != end; t++) {
            if (t->distance == 0)
                w.literals(in.window.at(pos), t->length);
            else
                w.match(t->length, t->distance);
            pos += t->length;
        }
        // True while data follows, even past this segment: the window ends here only when the data
        // does.
        w.chunkEnd(pos < in.window.end);
    }
}

} // namespace

SegmentParser::SegmentParser(int level) : parser_(parserFor(level)) {}

void SegmentParser::parse(const SegmentInput& in, ParsedSegment& out) {
    std::visit([&](auto& parser) { parseWith(parser, in, out); }, parser_);
}

uint64_t countCodeBits(const SegmentInput& in, const ParsedSegment& parsed) {
    CodeBitCounter counter;
    writeTokens(in, parsed, counter);
    return counter.codeBits();
}

void codeSegment(const SegmentInput& in, const ParsedSegment& parsed, uint64_t codeBitsBefore,
                 StreamWriter& out) {
    // Needs the summed code bits of all the segments before this one.
    out.restart(ControlBytes::freeAfter(codeBitsBefore));
    writeTokens(in, parsed, out);
}

} // namespace pack
