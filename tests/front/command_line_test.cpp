// The command tail: destination, first file pattern, options, and the
// patterns that follow pass by pass.
#include <gtest/gtest.h>

#include <cstring>

#include "format/command_tail.h"
#include "front/command_line.h"

namespace {

using namespace front;

// One parsed command tail with its positions turned into words, so that a case can state plain
// text instead of offsets.
struct Parsed {
    std::string destination, spec;  // the words at destinationWord and specWord
    std::string flags;              // letters of the options set, in "celnrs" order
    std::vector<std::string> later; // what nextSpecWord yields, pass by pass
};

// Position 0 stands for "no word" and gives an empty string. Only a space or the carriage return
// ends a word, so a tab stays part of it, and the tail must hold a carriage return or the loop
// runs on.
std::string wordAt(const uint8_t* tail, uint8_t pos) {
    if (pos == 0) return "";
    std::string w;
    while (tail[pos] != ' ' && tail[pos] != format::carriageReturn) w += char(tail[pos++]);
    return w;
}

// The buffer is static and shared by all cases. Words are therefore copied out as strings before
// the next call overwrites the tail.
Parsed parse(const std::string& text) {
    static uint8_t tail[format::commandTailRoom];
    EXPECT_TRUE(
        format::writeCommandTail(tail, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    RunState run{};
    run.commandTail = tail;
    // These start out nonzero so that the checks below prove that parsing clears them.
    run.column = 9;
    run.filesExtracted = 3;
    parseCommandTail(run);
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(run.column, 0);
    EXPECT_EQ(run.filesExtracted, 0);
    Parsed p;
    p.destination = wordAt(tail, run.destinationWord);
    p.spec = wordAt(tail, run.specWord);
    const Options& o = run.options;
    // The order here must match the letters in "celnrs", since both are indexed by the same i.
    const bool set[] = {o.copyPacked, o.stopOnError, o.oneLine, o.namesOnly, o.recurse, o.silent};
    for (int i = 0; i < 6; i++)
        if (set[i]) p.flags += "celnrs"[i];
    // The options were already read above, before the first nextSpecWord, so a letter behind a
    // later pattern shows that parsing alone finds it.
    uint8_t before = run.specWord;
    while (nextSpecWord(run)) {
        p.later.push_back(wordAt(tail, run.specWord));
        before = run.specWord;
    }
    EXPECT_EQ(run.specWord, before); // false leaves it unchanged
    return p;
}

struct Case {
    const char* text;
    const char* destination;
    const char* spec;
    const char* flags;
    std::vector<std::string> later;
};

class CommandTail : public testing::TestWithParam<Case> {};

TEST_P(CommandTail, Parses) {
    const Case& c = GetParam();
    Parsed p = parse(c.text);
    EXPECT_EQ(p.destination, c.destination) << "tail: \"" << c.text << "\"";
    EXPECT_EQ(p.spec, c.spec) << "tail: \"" << c.text << "\"";
    EXPECT_EQ(p.flags, c.flags) << "tail: \"" << c.text << "\"";
    EXPECT_EQ(p.later, c.later) << "tail: \"" << c.text << "\"";
}

// An option ends the leading words: in " -s a b" neither a nor b becomes a destination or pattern,
// and in " out -c x" the x is dropped. Only the letter right behind the hyphen counts, so " -sl"
// sets s alone and " --s" sets nothing. A hyphen inside a word, as in o-ut, is ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTail,
    testing::Values(Case{"", "", "", "", {}}, Case{"    ", "", "", "", {}},
                    Case{" -s a b", "", "", "s", {}}, Case{" out -c x", "out", "", "c", {}},
                    Case{" out a.txt -n b.txt", "out", "a.txt", "n", {"b.txt"}},
                    Case{" out a b c", "out", "a", "", {"b", "c"}},
                    Case{" out a -e -l b -r c", "out", "a", "elr", {"b", "c"}},
                    Case{" - -S -x", "", "", "", {}}, Case{" -sl", "", "", "s", {}},
                    Case{" --s", "", "", "", {}}, Case{" -e-s", "", "", "e", {}},
                    Case{"   out    a    b   ", "out", "a", "", {"b"}},
                    Case{"out a", "out", "a", "", {}}, Case{" o-ut a-b", "o-ut", "a-b", "", {}},
                    Case{" out\ttab x", "out\ttab", "x", "", {}},
                    Case{" -c -e -l -n -r -s", "", "", "celnrs", {}},
                    Case{" out a -", "out", "a", "", {}}));

TEST(SkipWord, StopsAtTheCarriageReturnAtOnce) {
    uint8_t tail[256] = {0, 'a', 0x0D};
    RunState run{};
    run.commandTail = tail;
    // Position 2 already holds the carriage return, so the position must not move past it.
    TailPos p = skipWord(run, 2);
    EXPECT_EQ(p.pos, 2);
    EXPECT_TRUE(p.atEnd);
    p = skipWord(run, 1);
    EXPECT_EQ(p.pos, 2);
    EXPECT_TRUE(p.atEnd);
}

} // namespace
