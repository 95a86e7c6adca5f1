// Greedy and lazy parses over hash chains, for the levels that trade ratio
// for speed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/match_finder.h"
#include "pack/stream_writer.h"

namespace pack {

struct FastSettings {
    int depth;      // chain candidates tried per position
    int niceLength; // a match this long is taken at once
    bool lazy;      // look one position ahead before taking a match
    // After this many positions in a row without a match, the search steps
    // over more and more of them (they still become match sources, which
    // keeps the loss small): data that does not compress goes by fast. 0
    // searches everywhere.
    int skipAfter;
};

class FastParser {
  public:
    explicit FastParser(FastSettings settings) : settings_(settings), finder_(settings.depth) {}

    void reset(const Window& data);
    // Takes [from, to) into the window without parsing it.
    void skip(size_t from, size_t to);
    // Appends tokens for [start, end) to `out`, literals as stretches of any
    // length; `start` must be where the last parse ended.
    void parse(size_t start, size_t end, std::vector<Token>& out);

  private:
    Match find(size_t pos, size_t end);

    FastSettings settings_;
    ChainMatchFinder finder_;
    size_t next_ = 0; // positions below are in the chains
};

} // namespace pack
