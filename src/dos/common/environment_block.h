// The DOS environment block as the extractor reads it for its own path:
// no strings, the empty string that ends them, the count 1 (low byte first)
// and the path. Nothing else of an environment is ever read.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace dos::common {

// A path that does not fit `size` is cut; the block always ends in a NUL.
void formEnvironmentBlock(uint8_t* block, size_t size, const char* ownPath);

} // namespace dos::common
