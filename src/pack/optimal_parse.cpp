// The parse is a shortest path over the chunk's positions, the edges being
// every token the format allows, weighed in exact bits. Only the nearest
// distance of each length needs weighing, since a nearer distance never
// costs more; the tree finder delivers exactly those.
//
// Relaxing one edge per length would cost up to 263 steps a position on
// repetitive data. But lengths 9 to 263 of one distance class cost the same,
// so a source i whose longest match in class c reaches L bytes covers the
// targets i + 9 to i + L at one cost: an interval. The intervals of a class
// come in order of their start, and their ends never fall: the match that
// reaches i + L from i reaches it from i + 1 as well, at the same distance.
// So a queue per class whose ends and costs both rise from front to back (a
// reach that ends no later and costs no less than a newer one can never win)
// keeps the cheapest live interval at its front: each target looks at five
// fronts, and every interval enters and leaves once.
//
// Literal runs get the same treatment: measured as cost - 8 * source, all
// run lengths compare alike, and a sliding minimum per residue modulo 4
// gives each target its best run.
//
// A limited finder can miss records, and then an end can fall; such an
// interval is dropped, which costs ratio but never correctness.
#include "pack/optimal_parse.h"

#include <algorithm>

namespace pack {

namespace {

const uint32_t unreached = 0xFFFFFFFF;
const int longStart = 9; // lengths from here on cost the same within a distance class

// Within a class every long length costs the same; the costs of the classes.
int classCost(int c) {
    return longLengthCost + offsetCost(classLimit[c]);
}

} // namespace

OptimalParser::OptimalParser(int depthLimit, int niceLength)
    : finder_(depthLimit), niceLength_(niceLength > 0 ? niceLength : maxMatch + 1),
      node_(chunkOutput + 1), matches_(maxMatch), reaches_(distanceClasses) {}

void OptimalParser::reset(const uint8_t* data, size_t size) {
    data_ = data;
    finder_.reset(data, size);
}

void OptimalParser::skip(size_t from, size_t to) {
    for (size_t p = from; p < to; p++) finder_.insert(p);
}

uint32_t OptimalParser::parse(size_t start, size_t end, std::vector<Token>& out) {
    const int n = int(end - start);
    Node* node = node_.data();
    for (int j = 0; j <= n; j++) node[j] = {unreached, 0, 0};
    node[0].cost = 0;

    // Reaches wait from their source until their first target, 9 further on.
    Reach pending[16][distanceClasses];
    uint8_t pendingClasses[16] = {}; // a bit per class with a reach waiting
    uint8_t liveClasses = 0;         // a bit per class whose queue is not empty
    const uint32_t mask = ReachQueue::capacity - 1;
    for (ReachQueue& q : reaches_) q.head = q.tail = 0;

    // A target j takes its run from the cheapest of j - 12, j - 16, ..., j - 72.
    struct RunQueue {
        int item[32];
        uint32_t head = 0, tail = 0;
    } runs[4];
    auto runKey = [&](int i) { return int32_t(node[i].cost) - 8 * i; };
    int coveredUntil = 0; // positions inside a nice match taken as it stands

    for (int j = 0;; j++) {
        if (j > 0) {
            Node best = node[j];
            if (j >= minRun) {
                RunQueue& q = runs[j & 3];
                int s = j - minRun;
                // Only where a nice match was taken does a position go unreached.
                if (node[s].cost != unreached) {
                    while (q.tail != q.head && runKey(q.item[(q.tail - 1) & 31]) >= runKey(s))
                        q.tail--;
                    q.item[q.tail++ & 31] = s;
                }
                while (q.tail != q.head && q.item[q.head & 31] < j - maxRun) q.head++;
                if (q.tail != q.head) {
                    int f = q.item[q.head & 31];
                    uint32_t c = node[f].cost + uint32_t(runCost(j - f));
                    if (c < best.cost) best = {c, uint16_t(f), 0};
                }
            }
            if (j >= longStart) {
                uint8_t& waiting = pendingClasses[(j - longStart) & 15];
                for (uint8_t bits = waiting; bits != 0; bits &= uint8_t(bits - 1)) {
                    int c = __builtin_ctz(bits);
                    ReachQueue& q = reaches_[c];
                    const Reach& r = pending[(j - longStart) & 15][c];
                    while (q.tail != q.head) {
                        const Reach& back = q.item[(q.tail - 1) & mask];
                        if (back.end > r.end || back.cost < r.cost) break;
                        q.tail--;
                    }
                    // Out of order only behind a limited finder: dropped.
                    if (q.tail == q.head || q.item[(q.tail - 1) & mask].end <= r.end) {
                        q.item[q.tail++ & mask] = r;
                        liveClasses = uint8_t(liveClasses | 1 << c);
                    }
                }
                waiting = 0;
            }
            for (uint8_t bits = liveClasses; bits != 0; bits &= uint8_t(bits - 1)) {
                int c = __builtin_ctz(bits);
                ReachQueue& q = reaches_[c];
                while (q.tail != q.head && q.item[q.head & mask].end < uint32_t(j)) q.head++;
                if (q.tail == q.head) {
                    liveClasses = uint8_t(liveClasses & ~(1 << c));
                    continue;
                }
                const Reach& r = q.item[q.head & mask];
                if (r.cost < best.cost) best = {r.cost, r.from, r.distance};
            }
            node[j] = best;
        }
        if (j == n) break;

        if (j < coveredUntil) {
            finder_.insert(start + size_t(j));
            continue;
        }
        const uint32_t here = node[j].cost;
        auto relax = [&](int t, uint32_t c, int distance) {
            if (c < node[t].cost) node[t] = {c, uint16_t(j), uint16_t(distance)};
        };
        int found = finder_.find(start + size_t(j), matches_.data());
        relax(j + 1, here + literalCost, 0);
        const int room = n - j;
        if (found == 0 || room < minMatch) continue;
        Match* m = matches_.data();
        while (found > 1 && m[found - 2].length >= room) found--;
        if (m[found - 1].length > room) m[found - 1].length = uint16_t(room);

        if (m[found - 1].length >= niceLength_) {
            int len = m[found - 1].length;
            relax(j + len, here + uint32_t(matchCost(len, m[found - 1].distance)),
                  m[found - 1].distance);
            coveredUntil = j + len;
            continue;
        }
        if (m[0].distance <= maxShortDistance) relax(j + 2, here + length2Cost, m[0].distance);
        // Lengths 3 to 8, each from the nearest record that reaches it.
        for (int k = 0, len = 3; k < found && len <= 8; k++) {
            uint32_t offset = here + uint32_t(offsetCost(m[k].distance));
            int top = m[k].length < 8 ? m[k].length : 8;
            for (; len <= top; len++)
                relax(j + len, offset + shortLengthCodes[len].count, m[k].distance);
        }
        if (m[found - 1].length < longStart) continue;
        // Per distance class its longest record, where that reaches farther
        // than every cheaper class.
        uint8_t& waiting = pendingClasses[j & 15];
        int reach = longStart - 1;
        int longest[distanceClasses] = {0, 0, 0, 0, 0};
        int distance[distanceClasses] = {0, 0, 0, 0, 0};
        for (int k = 0; k < found; k++) {
            int c = distanceClass(m[k].distance);
            longest[c] = m[k].length;
            distance[c] = m[k].distance;
        }
        for (int c = 0; c < distanceClasses; c++) {
            // A class that reaches no farther than a cheaper one adds nothing.
            if (longest[c] <= reach) continue;
            reach = longest[c];
            pending[j & 15][c] = {uint32_t(j + longest[c]), here + uint32_t(classCost(c)),
                                  uint16_t(j), uint16_t(distance[c])};
            waiting = uint8_t(waiting | 1 << c);
        }
    }

    size_t first = out.size();
    for (int j = n; j > 0; j = node[j].from)
        out.push_back({uint16_t(j - node[j].from), node[j].distance});
    std::reverse(out.begin() + std::ptrdiff_t(first), out.end());
    return node[n].cost;
}

} // namespace pack
