// The extractor's console on Windows. Its bytes are the extractor's, held
// and written in few calls: to a console as text (WriteConsoleW, so that
// any character of a name shows as itself), redirected as the bytes.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace dos::winhost {

void consolePut(uint8_t c);
// A file is about to be written: a watching user sees its path first.
void consoleFileStarts();
void consoleFlush();

// Text of the host's own (help, version, refusals), UTF-8, with each line
// feed written as CR LF. `toErrors`: on standard error.
void consoleWriteText(const char* text, bool toErrors);

// Started from Explorer, the console window is the program's alone and
// closes with it: it then asks for a key before it ends, so that the report
// can be read. From a console or a script it never waits, nor after a run
// that printed nothing (-s), which has no report to read.
void consoleWaitIfAlone();

} // namespace dos::winhost
