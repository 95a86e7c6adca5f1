/*
 * Passes all output through putChar, which keeps column in step with the characters written, so
 * that clearLine knows how much of the line to blank.
 */
#include "front/console.h"

#include "dos/dos.h"

namespace front {

using namespace dos;

const char reportDoneText[] = "\n\r";
const char openFailedText[] = " Open";
const char crcFailedText[] = " CRC";
const char readFailedText[] = " Read";
const char writeFailedText[] = " Write";
const char fileErrorText[] = " File Error!\n\r";

void putChar(RunState& run, uint8_t c) {
    // Silence skips only the display; column advances all the same.
    if (!run.options.silent) dosDisplayChar(c);
    run.column = c < 0x20 ? 0 : uint8_t(run.column + 1);
}

void putString(RunState& run, const uint8_t* text) {
    for (; *text != 0; text++) putChar(run, *text);
}

void putString(RunState& run, const char* text) {
    putString(run, reinterpret_cast<const uint8_t*>(text));
}

void putCR(RunState& run) { putChar(run, '\r'); }

void clearLine(RunState& run) {
    // Saved first, because putCR sets column back to 0.
    uint8_t n = run.column;
    if (n == 0) return;
    putCR(run);
    for (; n != 0; n--) putChar(run, ' ');
    putCR(run);
}

} // namespace front
