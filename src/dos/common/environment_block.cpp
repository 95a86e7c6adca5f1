/*
 * Writes the four head bytes and then the path, checking every store against size.
 */
#include "dos/common/environment_block.h"

namespace dos::common {

void formEnvironmentBlock(uint8_t* block, size_t size, const char* ownPath) {
    const uint8_t head[] = {0, 0, 1, 0};
    size_t n = 0;
    for (; n < sizeof head && n < size; n++) block[n] = head[n];
    // One byte stays free for the NUL.
    for (const char* c = ownPath; *c != 0 && n + 1 < size; c++) block[n++] = uint8_t(*c);
    if (n < size) block[n] = 0;
}

} // namespace dos::common
