#include "pack/fast_parse.h"

namespace pack {

namespace {

// Bits a match saves over coding its bytes as literals.
int saving(Match m) { return m.length * literalCost - matchCost(m.length, m.distance); }

void flushLiterals(size_t& from, size_t to, std::vector<Token>& out) {
    while (from < to) {
        size_t n = to - from;
        if (n > 0xFFFF) n = 0xFFFF;
        out.push_back({uint16_t(n), 0});
        from += n;
    }
}

} // namespace

void FastParser::reset(const Window& data) {
    next_ = 0;
    finder_.reset(data);
}

void FastParser::skip(size_t from, size_t to) {
    for (size_t p = from; p < to; p++) finder_.insert(p);
    next_ = to;
}

Match FastParser::find(size_t pos, size_t end) {
    Match m = finder_.longest(pos, settings_.niceLength);
    next_ = pos + 1;
    if (m.length > end - pos) m.length = uint16_t(end - pos);
    if (m.length < 3) m = {0, 0};
    return m;
}

void FastParser::parse(size_t start, size_t end, std::vector<Token>& out) {
    size_t i = start, literalsFrom = start;
    Match ahead = {0, 0};
    bool haveAhead = false; // the match at i, found while looking ahead
    size_t misses = 0;
    while (i < end) {
        Match m = haveAhead ? ahead : find(i, end);
        haveAhead = false;
        if (m.length == 0) {
            misses++;
            size_t step = settings_.skipAfter ? 1 + misses / size_t(settings_.skipAfter) : 1;
            if (step > end - i) step = end - i;
            // Stepped over, not searched, but still match sources.
            for (size_t p = i + 1; p < i + step; p++) finder_.insert(p);
            i += step;
            next_ = i;
            continue;
        }
        misses = 0;
        if (settings_.lazy && m.length < settings_.niceLength && i + 1 < end) {
            ahead = find(i + 1, end);
            // One literal first, if the match behind it saves more than that costs.
            if (ahead.length != 0 && saving(ahead) - literalCost > saving(m)) {
                haveAhead = true;
                i++;
                continue;
            }
        }
        flushLiterals(literalsFrom, i, out);
        out.push_back({m.length, m.distance});
        i += m.length;
        for (size_t p = next_; p < i; p++) finder_.insert(p);
        next_ = i;
        literalsFrom = i;
    }
    flushLiterals(literalsFrom, end, out);
}

} // namespace pack
