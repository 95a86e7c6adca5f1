/*
 * Clears the tail, appends the words until one fails to fit, and leaves it to endCommandTail to
 * close the tail for either outcome.
 */
#include "dos/common/command_tail.h"

namespace dos::common {

namespace {

bool putWords(uint8_t* tail, unsigned& n, int count, const char* const* words) {
    for (int w = 0; w < count; w++) {
        // An empty word still adds its space.
        if (!format::putTailByte(tail, n, ' ')) return false;
        for (const char* c = words[w]; *c != 0; c++)
            if (!format::putTailByte(tail, n, uint8_t(*c))) return false;
    }
    return true;
}

} // namespace

bool formCommandTail(uint8_t* tail, int count, const char* const* words) {
    format::clearCommandTail(tail);
    unsigned n = 0;
    const bool fits = putWords(tail, n, count, words);
    return format::endCommandTail(tail, n, fits);
}

} // namespace dos::common
