// Console output: silence, the column count and line clearing.
#include <gtest/gtest.h>

#include "front/console.h"
#include "support/scripted_dos.h"

namespace {

using namespace front;

// The console text lives in the scripted DOS, outside the fixture, and has to be reset before each
// test.
class Console : public testing::Test {
  protected:
    void SetUp() override { script::reset(); }
    RunState run{};
    const std::string& shown() { return script::dos().console; }
};

TEST_F(Console, ColumnCountsCharactersSinceTheLastControlCharacter) {
    putString(run, "C:\\OUT\\A.TXT");
    EXPECT_EQ(run.column, 12);
    // The control characters set the count back to 0, then A and B make it 2. The three high bytes
    // below count as characters too, giving 5.
    putString(run, "\n\rAB");
    EXPECT_EQ(run.column, 2);
    const uint8_t high[] = {0x7F, 0x80, 0xFF, 0};
    putString(run, high);
    EXPECT_EQ(run.column, 5);
}

TEST_F(Console, ColumnWrapsAfter256Characters) {
    // The column is a byte-sized count: after 256 characters it is 0 again, and clearLine finds
    // nothing to erase.
    for (int i = 0; i < 256; i++) putChar(run, 'x');
    EXPECT_EQ(run.column, 0);
    clearLine(run);
    EXPECT_EQ(shown(), std::string(256, 'x'));
}

TEST_F(Console, ClearLineErasesExactlyTheColumn) {
    putString(run, "README.TXT12");
    script::dos().console.clear();
    clearLine(run);
    EXPECT_EQ(shown(), "\r" + std::string(12, ' ') + "\r");
    EXPECT_EQ(run.column, 0);
    // With the column at 0 a second call writes nothing more.
    clearLine(run);
    EXPECT_EQ(shown(), "\r" + std::string(12, ' ') + "\r");
}

TEST_F(Console, SilentWritesNothingButCountsAsUsual) {
    run.options.silent = true;
    putString(run, bannerText);
    // The banner ends in control characters, so only A, B and C are counted.
    putString(run, "ABC");
    EXPECT_EQ(run.column, 3);
    clearLine(run);
    EXPECT_EQ(run.column, 0);
    EXPECT_EQ(shown(), "");
}

TEST_F(Console, BannerLeavesOneBlankLine) {
    std::string b = bannerText;
    EXPECT_EQ(b.rfind("KORVAL SFX 2.18 ", 0), 0u);
    EXPECT_EQ(b.substr(b.size() - 3), "\r\n\n");
    EXPECT_EQ(b.find_first_of("\r\n"), b.size() - 3);
}

} // namespace
