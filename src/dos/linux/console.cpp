#include "dos/linux/console.h"

#include "dos/linux/host_start.h"
#include "dos/linux/system.h"

namespace dos::linuxhost {

namespace {

uint8_t held[4096];
unsigned heldCount = 0;
// Whether standard output is a terminal: 0 until asked, then 1 + the answer,
// so that it starts zeroed and takes no room in the program's file.
uint8_t watched;

void flush() {
    for (unsigned at = 0; at < heldCount;) {
        long w = sys::write(1, held + at, heldCount - at);
        // A reader that went away must not stop the extraction.
        if (w <= 0) break;
        at += unsigned(w);
    }
    heldCount = 0;
}

} // namespace

void consolePut(uint8_t c) {
    if (heldCount == sizeof held) flush();
    held[heldCount++] = c;
}

void consoleFileStarts() {
    if (watched == 0) watched = uint8_t(1 + sys::isTerminal(1));
    if (watched == 2) flush();
}

// molv names no cause and shows the paths as the extractor forms them: its
// console is the extractor's.
void consoleFileIs(const uint8_t*, const char*) {}
void consoleNoteFailure(const char*, long) {}
void consoleNextStep() {}

void hostFlushConsole() { flush(); }

} // namespace dos::linuxhost
