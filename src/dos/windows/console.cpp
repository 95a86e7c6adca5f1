#include "dos/windows/console.h"

#include "dos/windows/kernel32.h"
#include "dos/windows/upper_case.h"
#include "dos/windows/wide_text.h"

namespace dos::winhost {

namespace {

uint8_t held[4096];
size_t heldCount = 0;
bool shown = false; // whether the run printed anything

struct Output {
    win::Handle handle;
    bool console;
};

Output outputOf(win::Dword which) {
    Output o = {GetStdHandle(which), false};
    win::Dword mode;
    o.console = o.handle != win::invalidHandle && o.handle != nullptr &&
                GetConsoleMode(o.handle, &mode) != 0;
    return o;
}

Output& standardOutput() {
    static Output o = {nullptr, false};
    if (o.handle == nullptr) o = outputOf(win::stdOutput);
    return o;
}

void writeBytes(win::Handle h, const uint8_t* bytes, size_t n) {
    while (n > 0) {
        win::Dword done = 0;
        // A reader that went away must not stop the extraction.
        if (WriteFile(h, bytes, win::Dword(n), &done, nullptr) == 0 || done == 0) return;
        bytes += done;
        n -= done;
    }
}

// Writes to a console what `bytes` hold, as text; a sequence cut by the end
// of the buffer is left for the next write unless `last`. Answers the count
// of bytes taken.
size_t writeText(win::Handle h, const uint8_t* bytes, size_t n, bool upcased, bool last) {
    char16_t wide[512];
    size_t units = 0, at = 0;
    while (at < n) {
        wintext::Decoded d = wintext::decodeChar(bytes + at, n - at, upcased);
        if (!d.valid && !last && n - at < 4) break;
        if (units + 2 > sizeof wide / sizeof wide[0]) {
            win::Dword done;
            WriteConsoleW(h, wide, win::Dword(units), &done, nullptr);
            units = 0;
        }
        // A character the upper-casing passed over shows upper-cased too;
        // ASCII stands as the extractor wrote it, the banner's and the
        // failure words' small letters with the rest.
        units += upcased && d.codePoint >= 0x80 ? putUpperWide(d.codePoint, wide + units)
                                                : wintext::putWide(d.codePoint, wide + units);
        at += d.length;
    }
    win::Dword done;
    if (units > 0) WriteConsoleW(h, wide, win::Dword(units), &done, nullptr);
    return at;
}

void flush(bool last) {
    Output& o = standardOutput();
    if (!o.console) {
        writeBytes(o.handle, held, heldCount);
        heldCount = 0;
        return;
    }
    size_t taken = writeText(o.handle, held, heldCount, true, last);
    for (size_t i = taken; i < heldCount; i++) held[i - taken] = held[i];
    heldCount -= taken;
}

// Text of the host's own, as text to a console, else as its bytes.
void writeOut(const Output& o, const uint8_t* bytes, size_t n) {
    if (o.console)
        writeText(o.handle, bytes, n, false, true);
    else
        writeBytes(o.handle, bytes, n);
}

} // namespace

void consolePut(uint8_t c) {
    shown = true;
    if (heldCount == sizeof held) flush(false);
    held[heldCount++] = c;
}

void consoleFileStarts() {
    if (standardOutput().console) flush(false);
}

void consoleFlush() { flush(true); }

void consoleWriteText(const char* text, bool toErrors) {
    Output o = toErrors ? outputOf(win::stdError) : standardOutput();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        size_t n = 0;
        while (p[n] != 0 && p[n] != '\n') n++;
        writeOut(o, p, n);
        p += n;
        if (*p == '\n') {
            static const uint8_t lineEnd[2] = {'\r', '\n'};
            writeOut(o, lineEnd, 2);
            p++;
        }
    }
}

void consoleWaitIfAlone() {
    Output in = outputOf(win::stdInput);
    win::Dword ids[2];
    if (!shown || !in.console || !standardOutput().console || GetConsoleProcessList(ids, 2) != 1)
        return;
    consoleWriteText("\nPress a key to close this window.", false);
    FlushConsoleInputBuffer(in.handle);
    for (;;) {
        win::InputRecord r;
        win::Dword got = 0;
        if (ReadConsoleInputW(in.handle, &r, 1, &got) == 0) return;
        if (got == 1 && r.eventType == win::keyEvent && r.keyDown) return;
    }
}

} // namespace dos::winhost
