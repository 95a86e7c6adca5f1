// The DOS command tail formed from the words a system other than DOS hands
// over, so that the extractor reads them as DOS would give them.
#pragma once
#include <stdint.h>

#include "format/command_tail.h"

namespace dos::common {

using format::commandTailRoom;

// Fills `tail`: a length byte, then each word preceded by one space, then a
// carriage return, at most 127 bytes of text in all. False when the words do
// not fit; the tail is then left empty. Words are never cut.
bool formCommandTail(uint8_t* tail, int count, const char* const* words);

} // namespace dos::common
