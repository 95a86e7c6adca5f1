// The cheapest parse of a chunk: a shortest path over exact bit costs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/match_finder.h"
#include "pack/reach_queue.h"
#include "pack/run_window.h"
#include "pack/stream_writer.h"

namespace pack {

class OptimalParser {
  public:
    // With the unlimited finder and no nice length every parse of the chunk
    // is weighed. A match of `niceLength` or longer is taken as it stands:
    // the positions it covers are not weighed.
    explicit OptimalParser(int depthLimit = TreeMatchFinder::unlimited, int niceLength = 0);

    void reset(const Window& data);
    // Takes [from, to) into the window without parsing it.
    void skip(size_t from, size_t to);
    // Appends the cheapest tokens for [start, end) to `out`; `start` must be
    // where the last parse or skip ended. Returns the cost in bits.
    uint32_t parse(size_t start, size_t end, std::vector<Token>& out);

  private:
    struct Node {
        uint32_t cost;
        uint16_t from; // the chunk offset where the last token began
        uint16_t distance;
    };
    TreeMatchFinder finder_;
    int niceLength_;
    std::vector<Node> node_;
    std::vector<Match> matches_;       // the records of a batch of positions, one after another
    std::vector<uint32_t> firstMatch_; // per position of the batch, and one past
    std::vector<ReachQueue> reaches_;  // per distance class
};

} // namespace pack
