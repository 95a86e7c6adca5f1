// Every file of the shared corpus, packed at each level and unpacked by the
// real extractor, byte for byte. The corpus is read in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "pack/pack_test_support.h"
#include "pack/run_program.h"
#include "pack/storable_names.h"

namespace {

using namespace packtest;

class Corpus : public testing::TestWithParam<int> {};

TEST_P(Corpus, UnpacksByteForByteThroughTheExtractor) {
    if (!std::filesystem::is_directory(CORPUS_DIR)) GTEST_SKIP() << "no corpus at " CORPUS_DIR;
    TempDir t;
    // One character holds the level, so the parameter has to stay within 0 to 9.
    const std::string level = {'-', char('0' + GetParam())};
    ProgramRun a = korval({"a", "-q", level, t / "corpus.exe", CORPUS_DIR}, t.path());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ProgramRun test = korval({"t", "-q", t / "corpus.exe"}, t.path());
    EXPECT_EQ(test.exitCode, 0) << test.err;

    std::filesystem::create_directory(t / "out");
    ProgramRun run = runProgram(t / "corpus.exe", {"-s"}, t / "out");
    std::vector<std::string> files = filesBelow(CORPUS_DIR);
    // A process hands back only eight bits of its exit status, so the count is compared modulo
    // 256: 300 files give 44.
    EXPECT_EQ(run.exitCode, int(files.size() % 256));
    std::vector<std::string> want;
    size_t differing = 0;
    for (const std::string& f : files) {
        want.push_back(pack::upcased(f));
        bool same = readFile(t / "out/" + pack::upcased(f)) == readFile(CORPUS_DIR "/" + f);
        // The first ten differing files are named; the counter goes on behind them, so the check
        // after the loop still reports the full number.
        if (!same && differing++ < 10) ADD_FAILURE() << f << " differs";
    }
    EXPECT_EQ(differing, 0u);
    // Upper case can change the order: "a_" sorts before "ab", but "AB" before "A_".
    std::sort(want.begin(), want.end());
    EXPECT_EQ(filesBelow(t / "out"), want);
}

// KORVAL_CORPUS_LEVELS, such as "0 1 9", narrows the levels for slow builds.
std::vector<int> levels() {
    const char* env = std::getenv("KORVAL_CORPUS_LEVELS");
    std::vector<int> v;
    if (env == nullptr) {
        for (int l = 0; l <= 9; l++) v.push_back(l);
        return v;
    }
    // Each digit is a level by itself, so "12" means 1 and 2. A digit given twice would make two
    // tests of one name, and a value without digits leaves no level.
    for (const char* p = env; *p; p++)
        if (*p >= '0' && *p <= '9') v.push_back(*p - '0');
    return v;
}

INSTANTIATE_TEST_SUITE_P(Levels, Corpus, testing::ValuesIn(levels()),
                         [](const testing::TestParamInfo<int>& i) {
                             return "level" + std::to_string(i.param);
                         });

} // namespace
