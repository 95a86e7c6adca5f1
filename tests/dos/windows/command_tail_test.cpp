// The command tail from Windows' one command line, and the UTF-8 that the
// upper-casing leaves, read back into characters.
#include <gtest/gtest.h>

#include <string>

#include "dos/windows/command_tail.h"
#include "dos/windows/wide_text.h"
#include "format/command_tail.h"

namespace {

// One command line and what must remain of it once the program's name is taken off the front.
struct LineCase {
    std::u16string line;
    // Keeps the blank or tab that ended the name, so the two texts join without loss.
    std::u16string arguments;
};

class ProgramName : public testing::TestWithParam<LineCase> {};

TEST_P(ProgramName, EndsAsWindowsEndsIt) {
    EXPECT_TRUE(wintail::argumentsOf(GetParam().line.c_str()) == GetParam().arguments);
}

// A quoted name ends at its closing quote, so "out" may follow with no blank between; a quote that
// is never closed takes the whole line and leaves no arguments. An unquoted name ends at a blank
// or a tab.
INSTANTIATE_TEST_SUITE_P(Lines, ProgramName,
                         testing::Values(LineCase{u"SFX.EXE out -n", u" out -n"},
                                         LineCase{u"\"C:\\My Files\\SFX.EXE\" out", u" out"},
                                         LineCase{u"\"SFX.EXE\"out", u"out"},
                                         LineCase{u"\"SFX.EXE", u""},
                                         LineCase{u"SFX.EXE\tout", u"\tout"},
                                         LineCase{u"SFX.EXE", u""}));

// The first request in the line wins. Quotes count as part of the word, so a quoted --help is an
// ordinary argument.
TEST(Request, HelpAndVersionOnlyAsWholeWords) {
    EXPECT_EQ(wintail::requestOf(u" out --help"), wintail::showHelp);
    EXPECT_EQ(wintail::requestOf(u"\t--version out"), wintail::showVersion);
    EXPECT_EQ(wintail::requestOf(u" --version --help"), wintail::showVersion);
    EXPECT_EQ(wintail::requestOf(u" --s --helpme x--help \"--help\""), wintail::extract);
}

TEST(Tail, FormedAsDosHandsItOverWithin127Bytes) {
    uint8_t tail[256];
    ASSERT_EQ(wintail::formTail(u" caf\u00e9 -n", tail), wintail::extract);
    // tail[0] counts the text without the CR: here 9 bytes, as é takes two, which puts the CR at
    // tail[10].
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail + 1), tail[0]), " caf\xc3\xa9 -n");
    EXPECT_EQ(tail[1 + tail[0]], format::carriageReturn);
    // 126 bytes of text and the CR fit; a character of three bytes more does not.
    std::u16string most(126, u'x');
    EXPECT_EQ(wintail::formTail(most.c_str(), tail), wintail::extract);
    // 124 + 3 bytes make 127 of text, and the CR would be the 128th.
    EXPECT_EQ(wintail::formTail((std::u16string(124, u'x') + u"\u65e5").c_str(), tail),
              wintail::tooLong);
    // A refused line still leaves a well-formed empty tail, not part of the text.
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(tail[1], format::carriageReturn);
}

struct DecodeCase {
    std::string bytes;
    // The same bytes read differently by this flag: A3 89 is é when set and malformed when not.
    bool upcased;
    uint32_t codePoint;
    uint8_t length;
    // When false, the character is U+FFFD and the length 1, so a reader steps over a single byte.
    bool valid;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ReadsTheCharacter) {
    const DecodeCase& c = GetParam();
    wintext::Decoded d = wintext::decodeChar(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                             c.bytes.size(), c.upcased);
    EXPECT_EQ(d.codePoint, c.codePoint);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.valid, c.valid);
}

// For U+65E5, E6 97 A5 becomes C6 77 85. A trailing byte can thus land in ASCII, as 77 does, and
// only the lead byte shows that it belongs to a character. C0 80 is refused as an overlong zero.
INSTANTIATE_TEST_SUITE_P(Bytes, Decode,
                         testing::Values(DecodeCase{"A", false, 'A', 1, true},
                                         DecodeCase{"\xc3\xa9", false, 0xE9, 2, true},
                                         // "é" upper-cased by the extractor: each byte 0x20 lower.
                                         DecodeCase{"\xa3\x89", true, 0xE9, 2, true},
                                         DecodeCase{"\xc6\x77\x85", true, 0x65E5, 3, true},
                                         DecodeCase{"\xd0\x7f\x78\x60", true, 0x1F600, 4, true},
                                         // A lone surrogate travels as its three bytes.
                                         DecodeCase{"\xcd\x80\x60", true, 0xD800, 3, true},
                                         DecodeCase{"\xa3\x89", false, 0xFFFD, 1, false},
                                         DecodeCase{"\xc3\xa9", true, 0xFFFD, 1, false},
                                         DecodeCase{"\xa3", true, 0xFFFD, 1, false},
                                         DecodeCase{"\xc0\x80", false, 0xFFFD, 1, false}));

TEST(Utf8FromWide, PairsAndLoneSurrogates) {
    const char16_t text[] = u"a\u00e9\U0001F600\xD800";
    uint8_t out[16];
    size_t n = wintext::utf8FromWide(text, 5, out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n),
              "a\xc3\xa9\xf0\x9f\x98\x80\xed\xa0\x80");
    // The text needs 1 + 2 + 4 + 3 = 10 bytes, so a buffer of 9 is reported as too small.
    EXPECT_EQ(wintext::utf8FromWide(text, 5, out, 9), wintext::noRoom);
}

} // namespace
