// Console output, one character at a time, and the texts of the run.
#pragma once
#include <stdint.h>

#include "front/banner.h"
#include "front/run_state.h"

namespace front {

extern const char reportDoneText[];  // after a file extracted without error
extern const char openFailedText[];  // the output file could not be created
extern const char crcFailedText[];   // not packed, or either CRC wrong
extern const char readFailedText[];  // a read failed or came short
extern const char writeFailedText[]; // a write failed or came short
extern const char fileErrorText[];   // behind each of the four words above

void putChar(RunState& run, uint8_t c);
void putString(RunState& run, const char* text);
void putString(RunState& run, const uint8_t* text);
void putCR(RunState& run);
// Erases what was written since the last control character.
void clearLine(RunState& run);

} // namespace front
