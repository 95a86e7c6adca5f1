// Upper-casing, splitting a file pattern, selecting directory entries
// and DOS wildcard matching.
#include <gtest/gtest.h>

#include <cstring>

#include "front/selection.h"
#include "support/run_fixture.h"

namespace {

using namespace front;

// A run whose tail holds `spec` as its file pattern and whose directory
// holds `names`.
struct Fixture : RunFixture {
    // The tail is " dest " followed by the pattern. Those six characters make the pattern start at
    // the seventh, hence specWord 7; without a pattern specWord is 0.
    Fixture(const std::string& spec, const std::vector<std::string>& names, bool recurse = false)
        : RunFixture(" dest " + spec, names) {
        run.specWord = spec.empty() ? 0 : 7;
        run.options.recurse = recurse;
    }
};

// Bytes up to 0x20 end the copy, so a CR, a tab or a zero stops it just as a blank does. Bytes
// from 'a' upward lose 0x20, not the letters alone: '|' (0x7C) turns into a backslash (0x5C) and
// 0xFF into 0xDF.
TEST(UpcaseCopy, CopiesUpToTheFirstByteNotAboveBlank) {
    struct Case {
        std::vector<uint8_t> from;
        std::vector<uint8_t> copied;
    } cases[] = {
        {{'r', 'e', 'a', 'd', 'm', 'e', '.', 't', 'x', 't', ' ', 'x'},
         {'R', 'E', 'A', 'D', 'M', 'E', '.', 'T', 'X', 'T'}},
        {{0x0D, 'a'}, {}},
        {{'a', 'b', 0x09, 'c'}, {'A', 'B'}},
        {{0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0xFF, 0x00},
         {0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0xDF}},
        {{'A', 0x21, '~', 0x20}, {'A', 0x21, 0x5E}},
    };
    for (const Case& c : cases) {
        uint8_t to[128];
        // The filler is not zero, so the check of to[n] passes only if upcaseCopy wrote the
        // closing zero itself.
        std::memset(to, 0xEE, sizeof to);
        uint16_t n = upcaseCopy(c.from.data(), 0, to, 127);
        EXPECT_EQ(std::vector<uint8_t>(to, to + n), c.copied);
        EXPECT_EQ(to[n], 0);
    }
}

// The room counts characters without the closing zero. With room 4 the zero lands in to[4] and
// to[5] keeps its filler, so a buffer needs room + 1 bytes. Six letters fit a room of 6 exactly.
TEST(UpcaseCopy, RefusesToRunPastItsRoom) {
    const uint8_t from[] = "abcdef";
    uint8_t to[8];
    std::memset(to, 0xEE, sizeof to);
    EXPECT_EQ(upcaseCopy(from, 0, to, 4), copyTooLong);
    EXPECT_EQ(to[4], 0);
    EXPECT_EQ(to[5], 0xEE);
    EXPECT_EQ(upcaseCopy(from, 0, to, 6), 6);
}

TEST(PrepareSpec, SplitsAtTheLastBackslash) {
    struct Case {
        const char* spec;
        const char* copied;
        // Index just behind the last backslash, or 0 without one. In "SUB\*.TXT" the backslash is
        // at 3, so the name starts at 4.
        int nameStart;
        bool nameEmpty;
    } cases[] = {
        {"sub\\*.txt", "SUB\\*.TXT", 4, false},
        {"A\\B\\C.D", "A\\B\\C.D", 4, false},
        {"*.TXT", "*.TXT", 0, false},
        {"ABC\\", "ABC\\", 4, true},
        {"\\", "\\", 1, true},
        {"", "", 0, true},
        {"a|*.*", "A\\*.*", 2, false},
    };
    for (const auto& c : cases) {
        Fixture f(c.spec, {});
        // The split sees the upper-cased copy. By then '|' has become a backslash, which is why
        // "a|*.*" has its name at 2.
        SpecParts p = prepareSpec(f.run);
        EXPECT_STREQ(reinterpret_cast<char*>(f.run.specBuffer), c.copied);
        EXPECT_EQ(p.nameStart, c.nameStart) << c.spec;
        EXPECT_EQ(p.nameEmpty, c.nameEmpty) << c.spec;
    }
}

struct SelectCase {
    const char* spec;
    bool recurse;
    const char* selected; // one letter per entry: root, SUB\, SUB\DEEP\, OTHER\ ; y or n
};

class SelectDirectory : public testing::TestWithParam<SelectCase> {};

// A pattern without a name part selects all four directories even when it has a path, as "SUB\"
// shows. Otherwise the path must equal the directory's name or, with recurse, be the start of it;
// "SU\" is no start of "SUB\". The root's name is empty, so "*.TXT" finds the root and "\A" finds
// nothing.
TEST_P(SelectDirectory, SelectsTheEntriesOfTheTable) {
    const SelectCase& c = GetParam();
    Fixture f(c.spec, {"", "SUB\\", "SUB\\DEEP\\", "OTHER\\"}, c.recurse);
    std::string got;
    for (uint16_t at : f.at) got += selectDirectory(f.run, at) ? 'y' : 'n';
    EXPECT_EQ(got, c.selected) << "spec \"" << c.spec << "\" -r " << c.recurse;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectDirectory,
    testing::Values(SelectCase{"", false, "yyyy"}, SelectCase{"", true, "yyyy"},
                    SelectCase{"SUB\\", false, "yyyy"}, SelectCase{"*.TXT", false, "ynnn"},
                    SelectCase{"*.TXT", true, "yyyy"}, SelectCase{"sub\\*.txt", false, "nynn"},
                    SelectCase{"sub\\*.txt", true, "nyyn"},
                    SelectCase{"SUB\\DEEP\\A", false, "nnyn"}, SelectCase{"SU\\A", true, "nnnn"},
                    SelectCase{"\\A", true, "nnnn"}));

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class MatchFileName : public testing::TestWithParam<MatchCase> {};

// A '*' does not reach over the dot, so "*" fails on README.TXT. A '?' may stand for no character
// at the end of a part: "AB?" matches AB, but "A?C" does not match AC. The pattern is upper-cased
// while the stored name is taken as it is, and a path before the pattern's last backslash plays no
// part here.
TEST_P(MatchFileName, FollowsDosWildcards) {
    const MatchCase& c = GetParam();
    Fixture f(c.pattern, {c.name});
    EXPECT_EQ(matchFileName(f.run, f.at[0]), c.matches) << c.pattern << " vs " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchFileName,
    testing::Values(MatchCase{"*", "README.TXT", false}, MatchCase{"*", "README", true},
                    MatchCase{"*.*", "README", true}, MatchCase{"*.*", "README.TXT", true},
                    MatchCase{"*.*", "A.B.C", false}, MatchCase{"*.txt", "README.TXT", true},
                    MatchCase{"*.TXT", "readme.txt", false}, MatchCase{"R*.T*", "README.TXT", true},
                    MatchCase{"A*B", "AXB", false}, MatchCase{"A*.*", "AXB.C", true},
                    MatchCase{"A?C", "ABC", true}, MatchCase{"A?C", "AC", false},
                    MatchCase{"AB?", "AB", true}, MatchCase{"AB?.TXT", "AB.TXT", true},
                    MatchCase{"???.TXT", "README.TXT", false}, MatchCase{"ABC.", "ABC", true},
                    MatchCase{"ABC.", "ABC.TXT", false}, MatchCase{"README", "README.TXT", false},
                    MatchCase{"README.*", "README", true}, MatchCase{"*.", "README", true},
                    MatchCase{"*.", "README.TXT", false}, MatchCase{"*.?", "A", true},
                    MatchCase{"*.?", "A.BC", false}, MatchCase{"SUB\\", "ANY.THING", true},
                    MatchCase{"", "ANY.THING", true}, MatchCase{"sub\\a*", "ABC", true},
                    MatchCase{"sub\\a*", "BCD", false}));

} // namespace
