// korval x's console, behind the extractor's console calls in place of
// molv's: each file's path as this host names it, bytes of names that a
// terminal could take for controls shown escaped ("\x9b"), and the cause of
// each failed file on standard error once the report line of its file is
// out.
#include "cli/korval_console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/linux/console.h"
#include "dos/linux/host_start.h"
#include "pack/fd.h"
#include "pack/storable_names.h"

namespace dos::linuxhost {

namespace {

char held[4096];
size_t heldCount = 0;
// Where the line being written begins in `held`, and whether all of it is
// still there to be replaced.
size_t lineStart = 0;
bool lineHeld = true;
int watched = -1; // whether standard output is a terminal; -1 until asked

int lost = 0;      // the error of the first console write that failed
std::string cause; // held back until the report line of its file ends
uint8_t previous = 0;
// Escapes make a line wider than the extractor counts; clearing the line
// after a carriage return then needs as many more blanks.
unsigned widerBy = 0, blanksOwed = 0;

void writeReport(int fd, const char* bytes, size_t n) {
    // A reader that went away must not stop the extraction; korval x tells
    // at the end that the report is lost.
    if (!pack::writeFull(fd, reinterpret_cast<const uint8_t*>(bytes), n) && fd == STDOUT_FILENO &&
        lost == 0)
        lost = errno;
}

void flush() {
    writeReport(STDOUT_FILENO, held, heldCount);
    lineHeld = lineStart == heldCount;
    heldCount = lineStart = 0;
}

void hold(char c) {
    if (heldCount == sizeof held) flush();
    held[heldCount++] = c;
}

void showCause() {
    if (cause.empty()) return;
    flush();
    std::string line = "korval: " + cause + "\n";
    writeReport(STDERR_FILENO, line.data(), line.size());
    cause.clear();
}

bool unsafe(uint8_t c) { return c < 0x20 || c > 0x7E; }

// A byte of the extractor's report as shown.
std::string shown(uint8_t c) {
    // No stored name holds a backslash but between its levels.
    if (c == '\\') return "/";
    return pack::printableName(std::string(1, char(c)));
}

std::string causeText(long why) {
    switch (why) {
    case causeSymbolicLink: return "is a symbolic link";
    case causeNotRegularFile: return "is not a regular file";
    case causeArchiveItself: return "is the archive itself";
    case causeWrittenShort: return "written short";
    default: return std::strerror(int(why));
    }
}

} // namespace

void hostFlushConsole() {
    flush();
    showCause();
}

int hostConsoleLost() { return lost; }

void consolePut(uint8_t c) {
    if (c == ' ' && blanksOwed > 0) {
        for (; blanksOwed > 0; blanksOwed--) hold(' ');
    }
    if (c != ' ') blanksOwed = 0;
    if (c == '\r') blanksOwed = widerBy;
    if (c < 0x20) widerBy = 0;
    if (unsafe(c) && c != '\r' && c != '\n') {
        for (char e : shown(c)) hold(e);
        widerBy += 3;
    } else {
        hold(c == '\\' ? '/' : char(c));
    }
    if (c == '\r' || c == '\n') {
        lineStart = heldCount;
        lineHeld = true;
    }
    if (previous == '\n' && c == '\r') showCause();
    previous = c;
}

// The extractor's path on the line, as the user typed the destination and
// as the levels that exist are named, so that it can be pasted: out/docs/A.TXT
// where the extractor shows OUT\DOCS\A.TXT. A line that shows less than the
// path (-n) stays.
void consoleFileIs(const uint8_t* path, const char* where) {
    std::string was;
    size_t columns = 0;
    for (; path[columns] != 0; columns++) was += shown(path[columns]);
    if (where[0] == 0 || !lineHeld || heldCount - lineStart != was.size() ||
        was.compare(0, was.size(), held + lineStart, was.size()) != 0)
        return;
    // The current directory, where no destination was given, is no level
    // the extractor shows.
    if (path[0] != '.' && where[0] == '.' && where[1] == '/') where += 2;
    std::string now = pack::printableName(where);
    heldCount = lineStart;
    for (char c : now) hold(c);
    widerBy = now.size() > columns ? unsigned(now.size() - columns) : 0;
}

void consoleFileStarts() {
    if (watched < 0) watched = isatty(STDOUT_FILENO);
    if (watched) flush();
}

void consoleNoteFailure(const char* where, long why) {
    cause = pack::printableName(where) + ": " + causeText(why);
}

void consoleNextStep() { showCause(); }

} // namespace dos::linuxhost
