/*
 * Finds where the arguments start in the wide command line, looks among their words for the two
 * option words, and packs them as UTF-8 into a DOS tail. The latter two steps take the text behind
 * the name, read it up to its NUL and keep no state.
 */
#include "dos/windows/command_tail.h"

#include "dos/windows/wide_text.h"
#include "format/command_tail.h"

namespace wintail {

namespace {

bool blank(char16_t c) { return c == ' ' || c == '\t'; }

bool isWord(const char16_t* at, size_t n, const char* word) {
    size_t i = 0;
    for (; i < n && word[i] != 0; i++)
        if (at[i] != char16_t(word[i])) return false;
    return i == n && word[i] == 0;
}

const uint8_t textRoom = format::commandTailMostText + 1; // text and CR

} // namespace

const char16_t* argumentsOf(const char16_t* line) {
    if (*line == '"') {
        line++;
        while (*line != 0 && *line != '"') line++;
        return *line == '"' ? line + 1 : line;
    }
    while (*line != 0 && !blank(*line)) line++;
    return line;
}

Request requestOf(const char16_t* arguments) {
    for (const char16_t* p = arguments; *p != 0;) {
        while (blank(*p)) p++;
        // Trailing blanks leave an empty word here; isWord wants equal lengths, so it matches
        // neither option.
        const char16_t* word = p;
        while (*p != 0 && !blank(*p)) p++;
        size_t n = size_t(p - word);
        if (isWord(word, n, "--help")) return showHelp;
        if (isWord(word, n, "--version")) return showVersion;
    }
    return extract;
}

Request formTail(const char16_t* arguments, uint8_t* tail) {
    size_t n = 0;
    while (arguments[n] != 0) n++;
    format::clearCommandTail(tail);
    // Each UTF-16 unit needs at least one byte of UTF-8, so a longer text cannot fit.
    size_t bytes = n > textRoom ? wintext::noRoom
                                : wintext::utf8FromWide(arguments, n, tail + 1, textRoom - 1);
    const bool fits = bytes != wintext::noRoom;
    return format::endCommandTail(tail, fits ? unsigned(bytes) : 0, fits) ? extract : tooLong;
}

} // namespace wintail
