// The extractor's console on the host. Its bytes are the extractor's, but
// they reach standard output in few writes: held until a file is about to be
// written when a terminal watches, else until the buffer fills or the run
// ends.
#pragma once
#include <stdint.h>

#include <string>

void consolePut(uint8_t c);
// A file is about to be written: a watching user sees its path first.
void consoleFileStarts();
void consoleFlush();

// korval x only (see hostUseKorvalConsole): why `where` failed, shown on
// standard error once the report line of its file is out.
void consoleNoteCause(const std::string& where, const std::string& reason);
// The run has moved on to its next step: a cause still held back (nothing is
// printed under -s) is shown now.
void consoleNextStep();
