// The extractor's console on Linux. molv's (console.cpp) keeps the
// extractor's bytes and brings them to standard output in few writes: held
// until a file is about to be written when a terminal watches, else until
// the buffer fills or the run ends. korval x links a console of its own
// behind the same calls, which shows names safely and says why a file
// failed.
#pragma once
#include <stdint.h>

namespace dos::linuxhost {

void consolePut(uint8_t c);
// A file is about to be written: a watching user sees its path first.
void consoleFileStarts();
// The file whose output path `path` was just reported is `where` on this
// host, "" when that is not known.
void consoleFileIs(const uint8_t* path, const char* where);

// Why a file failed, beyond Linux's error numbers.
enum FailureCause : long {
    causeSymbolicLink = 0x1001,
    causeNotRegularFile,
    causeArchiveItself,
    causeWrittenShort,
};
// `where`, the host path of the file or of a directory on its way, failed
// for `cause`: an error number or a FailureCause.
void consoleNoteFailure(const char* where, long cause);
// The run has moved on to its next step.
void consoleNextStep();

} // namespace dos::linuxhost
