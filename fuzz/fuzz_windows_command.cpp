// Any command line as Windows hands it to the Windows extractor: the
// program's name ends inside the line, --help and --version answer only as
// words of their own, and a tail that is formed holds the arguments exactly,
// as UTF-8 of at most 126 bytes and a CR, while one that is refused would
// not fit.
//
// The input: UTF-16 units, low byte first, up to a first NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/windows/command_tail.h"
#include "dos/windows/wide_text.h"
#include "format/command_tail.h"
#include "fuzz_check.h"

namespace {

bool blank(char16_t c) { return c == ' ' || c == '\t'; }

wintail::Request expectedRequest(const std::u16string& args) {
    for (size_t p = 0; p < args.size();) {
        while (p < args.size() && blank(args[p])) p++;
        size_t start = p;
        while (p < args.size() && !blank(args[p])) p++;
        std::u16string word = args.substr(start, p - start);
        if (word == u"--help") return wintail::showHelp;
        if (word == u"--version") return wintail::showVersion;
    }
    return wintail::extract;
}

size_t utf8Length(const std::u16string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i++) {
        char16_t c = s[i];
        bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                    s[i + 1] < 0xE000;
        n += c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
        if (pair) i++;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string line;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t c = char16_t(data[i] | data[i + 1] << 8);
        if (c == 0) break;
        line += c;
    }
    const char16_t* args = wintail::argumentsOf(line.c_str());
    FUZZ_CHECK(args >= line.c_str() && args <= line.c_str() + line.size());
    std::u16string rest(args);
    FUZZ_CHECK(wintail::requestOf(args) == expectedRequest(rest));

    uint8_t tail[256];
    wintail::Request r = wintail::formTail(args, tail);
    FUZZ_CHECK((r == wintail::tooLong) == (utf8Length(rest) > 126));
    if (r == wintail::tooLong) {
        FUZZ_CHECK(tail[0] == 0 && tail[1] == format::carriageReturn);
        return 0;
    }
    FUZZ_CHECK(r == wintail::extract && tail[0] <= format::commandTailMostText &&
               tail[1 + tail[0]] == format::carriageReturn);
    // The bytes read back give the arguments, unit for unit.
    std::u16string back;
    for (size_t at = 1; at < size_t(1 + tail[0]);) {
        wintext::Decoded d = wintext::decodeChar(tail + at, size_t(1 + tail[0]) - at, false);
        FUZZ_CHECK(d.valid);
        char16_t units[2];
        back.append(units, wintext::putWide(d.codePoint, units));
        at += d.length;
    }
    FUZZ_CHECK(back == rest);
    return 0;
}
