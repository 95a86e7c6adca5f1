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
// keeps the cheapest live interval at its front, and every interval enters
// and leaves once. The cheapest of the five fronts is kept as well: it is
// looked for again only when a front changes, which inside a long match is
// seldom.
//
// Literal runs get a like treatment: measured as cost - 8 * source, all run
// lengths compare alike, and a sliding minimum per residue modulo 4 gives
// each target its best run.
//
// A limited finder can miss records, and then an end can fall; such an
// interval is dropped, which costs ratio but never correctness.
#include "pack/optimal_parse.h"

#include <algorithm>

namespace pack {

namespace {

const uint32_t unreached = 0xFFFFFFFF;
const int batch = 64; // positions searched at a time, ahead of their parse

// Within a class every long length costs the same; the costs of the classes.
int classCost(int c) { return longLengthCost + offsetCost(classLimit[c]); }

} // namespace

OptimalParser::OptimalParser(int depthLimit, int niceLength)
    : finder_(depthLimit), niceLength_(niceLength > 0 ? niceLength : maxMatch + 1),
      node_(chunkOutput + 1), matches_(batch * maxMatch), firstMatch_(batch + 1),
      reaches_(distanceClasses) {}

void OptimalParser::reset(const Window& data) { finder_.reset(data); }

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
    uint8_t pendingClasses[16] = {};   // a bit per class with a reach waiting
    uint8_t liveClasses = 0;           // a bit per class whose queue is not empty
    Node longBest = {unreached, 0, 0}; // the cheapest front of them all
    uint32_t nextEnd = unreached;      // the first target past some front's end
    uint32_t longBestEnd = 0;          // and where it ends
    for (ReachQueue& q : reaches_) q.clear();

    // A target j takes its run from the cheapest of j - 12, j - 16, ..., j - 72:
    // the minimum of 16 neighbours in the sequence of its residue modulo 4.
    // Keys pack cost - 8 * source above the source, the newer winning ties as
    // the queue that came before did.
    static_assert(RunWindow::width == (maxRun - minRun) / 4 + 1);
    RunWindow runs[4];
    auto runKey = [&](int i) {
        return (uint64_t(node[i].cost) + 8 * uint64_t(0x10000 - i)) << 16 | uint64_t(0xFFFF - i);
    };
    uint32_t lastEnd[distanceClasses] = {}, lastCost[distanceClasses] = {}; // of the last reaches
    int coveredUntil = 0; // positions inside a nice match taken as it stands

    for (int j = 0;; j++) {
        if (j > 0) {
            Node best = node[j];
            if (j >= minRun) {
                uint64_t low = runs[j & 3].push(runKey(j - minRun));
                // Unreached sources sort last, and their cost overflows past any other.
                uint64_t c = (low >> 16) - 8 * 0x10000 + 8 * uint64_t(j) + 9;
                if (c < best.cost) best = {uint32_t(c), uint16_t(0xFFFF - (low & 0xFFFF)), 0};
            }
            if (j >= longStart) {
                uint8_t& waiting = pendingClasses[(j - longStart) & 15];
                // The cheapest front changes only when a reach comes to the
                // front of its queue or a front runs out; then it is found again.
                bool changed = uint32_t(j) >= nextEnd;
                for (uint8_t bits = waiting; bits != 0; bits &= uint8_t(bits - 1)) {
                    int c = __builtin_ctz(bits);
                    changed |= reaches_[c].push(pending[(j - longStart) & 15][c]);
                    liveClasses = uint8_t(liveClasses | 1 << c);
                }
                waiting = 0;
                if (changed) {
                    longBest = {unreached, 0, 0};
                    nextEnd = unreached;
                    for (uint8_t bits = liveClasses; bits != 0; bits &= uint8_t(bits - 1)) {
                        int c = __builtin_ctz(bits);
                        ReachQueue& q = reaches_[c];
                        q.expire(uint32_t(j));
                        if (q.empty()) {
                            liveClasses = uint8_t(liveClasses & ~(1 << c));
                            continue;
                        }
                        const Reach& r = q.front();
                        if (r.cost < longBest.cost) {
                            longBest = {r.cost, r.from, r.distance};
                            longBestEnd = r.end;
                        }
                        nextEnd = std::min(nextEnd, r.end + 1);
                    }
                }
                if (longBest.cost < best.cost) best = longBest;
            }
            node[j] = best;
        }
        if (j == n) break;

        if (j % batch == 0) {
            // The tree walks of a batch in one go, apart from the parse:
            // each loop keeps its own branches and registers.
            int last = std::min(n, j + batch);
            uint32_t at = 0;
            for (int p = j; p < last; p++) {
                firstMatch_[p - j] = at;
                at += uint32_t(finder_.find(start + size_t(p), matches_.data() + at));
            }
            firstMatch_[last - j] = at;
        }
        if (j < coveredUntil) continue;
        const uint32_t here = node[j].cost;
        auto relax = [&](int t, uint32_t c, int distance) {
            if (c < node[t].cost) node[t] = {c, uint16_t(j), uint16_t(distance)};
        };
        Match* m = matches_.data() + firstMatch_[j % batch];
        int found = int(firstMatch_[j % batch + 1] - firstMatch_[j % batch]);
        const int room = n - j;
        // Covered up to 8 on by a reach cheaper than the cheapest step from
        // here, the short steps are no use.
        const bool covered = longBest.cost < here + literalCost && longBestEnd >= uint32_t(j + 8);
        if (!covered) relax(j + 1, here + literalCost, 0);
        if (found == 0 || room < minMatch) continue;
        if (room < maxMatch) {
            while (found > 1 && m[found - 2].length >= room) found--;
            if (m[found - 1].length > room) m[found - 1].length = uint16_t(room);
        }
        const int top = m[found - 1].length;

        if (top >= niceLength_) {
            relax(j + top, here + uint32_t(matchCost(top, m[found - 1].distance)),
                  m[found - 1].distance);
            coveredUntil = j + top;
            continue;
        }
        if (m[0].distance <= maxShortDistance && !covered)
            relax(j + 2, here + length2Cost, m[0].distance);
        // Lengths 3 to 8, each from the nearest record that reaches it. Record
        // lengths rise, so each next length is at most one record further on.
        {
            const int last = covered ? 2 : top < 8 ? top : 8;
            for (int k = 0, len = 3; len <= last; len++) {
                k += m[k].length < len;
                relax(j + len,
                      here + uint32_t(offsetCost(m[k].distance) + shortLengthCodes[len].count),
                      m[k].distance);
            }
        }
        if (top < longStart) continue;
        // Per distance class its longest record. Classes rise with the
        // records, so each class's last record reaches farther than every
        // cheaper class.
        uint8_t& waiting = pendingClasses[j & 15];
        Reach* r = pending[j & 15];
        for (int k = found - 1, prev = distanceClasses; k >= 0 && m[k].length >= longStart; k--) {
            int c = distanceClass(m[k].distance);
            if (c == prev) continue;
            prev = c;
            uint32_t reachEnd = uint32_t(j + m[k].length), cost = here + uint32_t(classCost(c));
            // Behind the class's last reach, which ends there too and costs
            // less, this one could never come to the front.
            if (reachEnd == lastEnd[c] && cost > lastCost[c]) continue;
            lastEnd[c] = reachEnd;
            lastCost[c] = cost;
            r[c] = {reachEnd, cost, uint16_t(j), m[k].distance};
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
