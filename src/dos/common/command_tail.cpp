#include "dos/common/command_tail.h"

namespace {

// The text stands from position 1 on, its carriage return at 127 at most.
const unsigned mostText = 126;

void clear(uint8_t* tail) {
    for (unsigned i = 0; i < commandTailRoom; i++) tail[i] = 0;
}

bool put(uint8_t* tail, unsigned& n, uint8_t c) {
    if (n == mostText) return false;
    tail[++n] = c;
    return true;
}

bool putWords(uint8_t* tail, unsigned& n, int count, const char* const* words) {
    for (int w = 0; w < count; w++) {
        if (!put(tail, n, ' ')) return false;
        for (const char* c = words[w]; *c != 0; c++)
            if (!put(tail, n, uint8_t(*c))) return false;
    }
    return true;
}

} // namespace

bool formCommandTail(uint8_t* tail, int count, const char* const* words) {
    clear(tail);
    unsigned n = 0;
    bool fits = putWords(tail, n, count, words);
    if (!fits) {
        clear(tail);
        n = 0;
    }
    tail[0] = uint8_t(n);
    tail[n + 1] = 0x0D;
    return fits;
}
