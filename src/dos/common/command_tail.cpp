#include "dos/common/command_tail.h"

namespace dos::common {

bool formCommandTail(uint8_t* tail, int count, const char* const* words) {
    uint8_t text[format::commandTailMostText];
    unsigned n = 0;
    for (int w = 0; w < count; w++) {
        const char* c = words[w];
        for (uint8_t b = ' '; b != 0; b = uint8_t(*c++)) {
            // One byte more than fits, so that the tail is refused whole.
            if (n == sizeof text) return format::writeCommandTail(tail, text, n + 1);
            text[n++] = b;
        }
    }
    return format::writeCommandTail(tail, text, n);
}

} // namespace dos::common
