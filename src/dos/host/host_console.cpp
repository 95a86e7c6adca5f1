#include "dos/host/host_console.h"

#include <unistd.h>

#include <cerrno>

#include "dos/host/host_start.h"

namespace {

char held[4096];
size_t heldCount = 0;
int watched = -1; // whether standard output is a terminal; -1 until asked

bool korvalStyle = false;
int lost = 0;      // the error of the first console write that failed
std::string cause; // held back until the report line of its file ends
uint8_t previous = 0;
// Escapes make a line wider than the extractor counts; clearing the line
// after a carriage return then needs as many more blanks.
unsigned widerBy = 0, blanksOwed = 0;

void writeAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        // A reader that went away must not stop the extraction; korval x
        // tells at the end that the report is lost.
        if (w <= 0) {
            if (fd == STDOUT_FILENO && lost == 0) lost = w < 0 ? errno : EIO;
            return;
        }
        bytes += w;
        n -= size_t(w);
    }
}

void hold(char c) {
    if (heldCount == sizeof held) consoleFlush();
    held[heldCount++] = c;
}

void showCause() {
    if (cause.empty()) return;
    consoleFlush();
    std::string line = "korval: " + cause + "\n";
    writeAll(STDERR_FILENO, line.data(), line.size());
    cause.clear();
}

bool unsafe(uint8_t c) { return c < 0x20 || c > 0x7E; }

// A byte that a terminal could take for a control, as text: "\x1b".
std::string escaped(uint8_t c) {
    const char digits[] = "0123456789abcdef";
    return {'\\', 'x', digits[c >> 4], digits[c & 15]};
}

std::string shownSafely(const std::string& name) {
    std::string s;
    for (unsigned char c : name) s += unsafe(c) ? escaped(c) : std::string(1, char(c));
    return s;
}

} // namespace

void hostUseKorvalConsole() { korvalStyle = true; }

void hostFlushConsole() {
    consoleFlush();
    showCause();
}

int hostConsoleLost() { return lost; }

void consolePut(uint8_t c) {
    if (!korvalStyle) {
        hold(char(c));
        return;
    }
    if (c == ' ' && blanksOwed > 0) {
        for (; blanksOwed > 0; blanksOwed--) hold(' ');
    }
    if (c != ' ') blanksOwed = 0;
    if (c == '\r') blanksOwed = widerBy;
    if (c < 0x20) widerBy = 0;
    if (unsafe(c) && c != '\r' && c != '\n') {
        for (char e : escaped(c)) hold(e);
        widerBy += 3;
    } else {
        // A path as this host writes it, to be pasted into a shell: no
        // stored name holds a backslash but between its levels.
        hold(c == '\\' ? '/' : char(c));
    }
    if (previous == '\n' && c == '\r') showCause();
    previous = c;
}

void consoleFileStarts() {
    if (watched < 0) watched = isatty(STDOUT_FILENO);
    if (watched) consoleFlush();
}

void consoleFlush() {
    writeAll(STDOUT_FILENO, held, heldCount);
    heldCount = 0;
}

void consoleNoteCause(const std::string& where, const std::string& reason) {
    if (korvalStyle) cause = shownSafely(where) + ": " + reason;
}

void consoleNextStep() { showCause(); }
