// korval's short options as getopt users write them: several letters in one
// word, and a value behind the letter that takes one.
#include <gtest/gtest.h>

#include <filesystem>

#include "pack/archive_reader.h"
#include "pack/pack_test_support.h"
#include "pack/run_program.h"

namespace {

using namespace packtest;

struct ClusterCase {
    const char* what;
    std::vector<std::string> words; // run in a folder with src/ and old.sfx
    int exitCode;
    const char* out; // all of standard output
    const char* err; // a part of standard error, or "" for none at all
    int method;      // of SRC.TXT in out.sfx; -1 when out.sfx is not made
    bool keptOld;    // the extracted file old.txt is still the one that was there
};

void PrintTo(const ClusterCase& c, std::ostream* os) { *os << c.what; }

class Cluster : public testing::TestWithParam<ClusterCase> {};

TEST_P(Cluster, ActsAsTheLettersApart) {
    const ClusterCase& c = GetParam();
    TempDir t;
    t.write("src/src.txt", prose(4000, 1));
    t.write("src/old.bak", prose(300, 2));
    t.write("list", text("src/src.txt\n"));
    ASSERT_EQ(korval({"a", "-q", t / "old.sfx", t / "src"}).exitCode, 0);
    t.write("dest/OLD.BAK", text("left alone"));
    ProgramRun r = korval(c.words, t.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (*c.err == 0)
        EXPECT_EQ(r.err, "");
    else
        EXPECT_TRUE(has(r.err, c.err)) << r.err;
    if (c.method < 0) {
        EXPECT_FALSE(std::filesystem::exists(t / "out.sfx"));
    } else {
        pack::Archive a(t / "out.sfx");
        ASSERT_EQ(a.files().size(), 1u);
        EXPECT_EQ(a.files()[0].method, c.method);
    }
    EXPECT_EQ(readFile(t / "dest/OLD.BAK") == text("left alone"), c.keptOld);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Cluster,
    testing::Values(
        ClusterCase{
            "level_then_quiet", {"a", "-9q", "out.sfx", "src", "-x*.bak"}, 0, "", "", 2, true},
        ClusterCase{
            "quiet_then_store", {"a", "-q0", "out.sfx", "src", "-x", "*.bak"}, 0, "", "", 0, true},
        // The letter that takes a value ends the word: the rest is its value.
        ClusterCase{"value_in_the_word", {"a", "-qx*.bak", "out.sfx", "src"}, 0, "", "", 2, true},
        ClusterCase{"value_in_the_next_word", {"a", "-0qT", "list", "out.sfx"}, 0, "", "", 0, true},
        ClusterCase{"quiet_and_keep", {"x", "-qk", "old.sfx", "dest"}, 0, "", "", -1, true},
        // The extractor's letters go to it one a word: it reads only the
        // letter behind a '-', so "-ns" whole would not silence it.
        ClusterCase{"extractor_letters", {"x", "-ns", "old.sfx", "dest"}, 0, "", "", -1, false},
        ClusterCase{"unknown_letter",
                    {"a", "-qz", "out.sfx", "src"},
                    2,
                    "",
                    "korval: a: unknown option '-z' in '-qz'",
                    -1,
                    true},
        ClusterCase{"value_missing",
                    {"a", "out.sfx", "src", "-qx"},
                    2,
                    "",
                    "korval: a: -x needs PATTERN",
                    -1,
                    true}),
    [](const testing::TestParamInfo<ClusterCase>& i) { return i.param.what; });

} // namespace
