// The command tail: destination, file patterns and option words.
#pragma once
#include <stdint.h>

#include "front/run_state.h"

namespace front {

// A position in the command tail, and whether its byte is the closing CR.
struct TailPos {
    uint8_t pos;
    bool atEnd;
};

TailPos skipBlanks(const RunState& run, uint8_t pos);
TailPos skipWord(const RunState& run, uint8_t pos);

// Starts the run's state from the command tail that run.commandTail points to.
void parseCommandTail(RunState& run);
// Moves specWord to the next file pattern; false when none is left.
bool nextSpecWord(RunState& run);

} // namespace front
