// Setting up the DOS services on Linux before the extractor runs: by the
// extractor's own start, and by korval, the tests and the fuzzers, which run
// the extractor's passes in their own process.
#pragma once

namespace dos::linuxhost {

// Forms the command tail from the words behind the program's name (see
// dos/common/command_tail.h). False when they do not fit its 127 bytes; the
// tail is then left empty.
bool hostSetCommandTail(int argc, const char* const* argv);
// Fills the environment block with `ownPath` as the program's own path.
void hostSetOwnPath(const char* ownPath);
// The path of the running executable (hosted builds only).
const char* hostExecutablePath();
// Writes out what the console still holds; the extractor's end does it itself.
void hostFlushConsole();

} // namespace dos::linuxhost
