// Paths as tar and zip users write them: a file named on korval's command
// line is stored under its path as written, and stored paths are named with
// '/' or '\' alike.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "pack/archive_reader.h"
#include "pack/pack_test_support.h"
#include "pack/run_program.h"
#include "pack/storable_names.h"

namespace {

using namespace packtest;

// proj/src/cli/main.cpp, proj/src/readme.md, proj/docs/a.txt, other/x.txt.
void makeTree(const TempDir& t) {
    t.write("proj/src/cli/main.cpp", prose(900, 1));
    t.write("proj/src/readme.md", prose(500, 2));
    t.write("proj/docs/a.txt", prose(700, 3));
    t.write("other/x.txt", prose(300, 4));
}

// The test folder's path as a stored prefix: "/tmp/k-1" as "TMP\K-1\".
std::string storedFolder(const TempDir& t) {
    std::string s = pack::upcased(t.path().substr(1)) + "\\";
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

struct StoredCase {
    const char* what;
    const char* cwd;                 // below the test folder
    std::vector<std::string> words;  // behind "a -q OUT"; "{T}" is the test folder
    std::vector<std::string> stored; // in stored order; "{T}\" is storedFolder
    const char* warning;             // all of standard error, or a part of the refusal
    const char* list = "";           // standard input, for -T -; "{T}" is the test folder
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.what; }

std::string expand(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

class StoredPath : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredPath, IsThePathAsWritten) {
    const StoredCase& c = GetParam();
    TempDir t;
    makeTree(t);
    std::vector<std::string> args = {"a", "-q", t / "out.sfx"};
    for (const std::string& w : c.words) args.push_back(expand(w, "{T}", t.path()));
    ProgramRun r = korval(args, t / c.cwd, expand(c.list, "{T}", t.path()));
    if (c.stored.empty()) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.err, c.warning)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(t / "out.sfx"));
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, c.warning);
    std::vector<std::string> want;
    for (const std::string& s : c.stored) want.push_back(expand(s, "{T}\\", storedFolder(t)));
    EXPECT_EQ(storedPaths(t / "out.sfx"), want);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, StoredPath,
    testing::Values(StoredCase{"file", "proj", {"src/cli/main.cpp"}, {"SRC\\CLI\\MAIN.CPP"}, ""},
                    // A directory contributes its contents, as SFX DEST recreates it as DEST.
                    StoredCase{"directory", "proj", {"src"}, {"README.MD", "CLI\\MAIN.CPP"}, ""},
                    StoredCase{"directory_and_file",
                               "proj",
                               {"docs", "src/readme.md"},
                               {"A.TXT", "SRC\\README.MD"},
                               ""},
                    StoredCase{"below_the_directory_of_C",
                               "",
                               {"-C", "proj", "src/cli/main.cpp", "-C", "src", "readme.md"},
                               {"README.MD", "SRC\\CLI\\MAIN.CPP"},
                               ""},
                    StoredCase{"dot_levels", "proj", {"./docs/./a.txt"}, {"DOCS\\A.TXT"}, ""},
                    StoredCase{"up_a_level",
                               "proj/src",
                               {"../docs/a.txt", "cli/main.cpp"},
                               {"CLI\\MAIN.CPP", "DOCS\\A.TXT"},
                               "korval: warning: leading '../' removed from stored paths\n"},
                    StoredCase{"up_three_levels",
                               "proj/src/cli",
                               {"../../../other/x.txt"},
                               {"OTHER\\X.TXT"},
                               "korval: warning: leading '../../../' removed from stored paths\n"},
                    StoredCase{"up_inside",
                               "proj",
                               {"src/../docs/a.txt", "-C", "src", "../../other/x.txt"},
                               {"DOCS\\A.TXT", "OTHER\\X.TXT"},
                               "korval: warning: leading 'src/../' removed from stored paths\n"
                               "korval: warning: leading '../../' removed from stored paths\n"},
                    // Said once, however many files lose it.
                    StoredCase{"absolute",
                               "proj",
                               {"{T}/other/x.txt", "{T}/proj/docs/a.txt"},
                               {"{T}\\OTHER\\X.TXT", "{T}\\PROJ\\DOCS\\A.TXT"},
                               "korval: warning: leading '/' removed from stored paths\n"},
                    // A list's lines are stored as written, but never from the root.
                    StoredCase{"absolute_in_a_list",
                               "proj",
                               {"-T", "-"},
                               {"{T}\\OTHER\\X.TXT", "{T}\\PROJ\\DOCS\\A.TXT"},
                               "korval: warning: leading '/' removed from stored paths\n",
                               "{T}/other/x.txt\n{T}/proj/docs/a.txt\n"},
                    StoredCase{"up_a_level_in_a_list",
                               "proj",
                               {"-T", "-"},
                               {},
                               "korval: ../other/x.txt: the name \"..\" would lead out of the "
                               "destination (a list's paths are stored as written)\n",
                               "../other/x.txt\n"},
                    // What is not a file's stored path is no stored path: nothing is said.
                    StoredCase{"directory_up_a_level", "proj/src", {"../docs"}, {"A.TXT"}, ""},
                    StoredCase{"same_stored_path",
                               "proj",
                               {"docs/a.txt", "-C", "docs", "../docs/a.txt"},
                               {},
                               "docs/../docs/a.txt: stored as DOCS\\A.TXT, like docs/a.txt"}),
    [](const testing::TestParamInfo<StoredCase>& i) { return i.param.what; });

struct UpdateCase {
    const char* what;
    const char* cwd;
    std::vector<std::string> words; // behind "u"; "{A}" is the archive
    const char* summary;            // a part of korval u's closing line
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.what; }

class UpdatePath : public testing::TestWithParam<UpdateCase> {};

// The file named replaces the one stored under its path, and nothing is
// added at the root.
TEST_P(UpdatePath, ReplacesTheFileStoredUnderIt) {
    const UpdateCase& c = GetParam();
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "out.sfx", t / "proj"}).exitCode, 0);
    const std::vector<std::string> before = storedPaths(t / "out.sfx");
    t.write("proj/src/cli/main.cpp", prose(1200, 9));
    std::vector<std::string> args = {"u"};
    for (const std::string& w : c.words) args.push_back(expand(w, "{A}", t / "out.sfx"));
    ProgramRun r = korval(args, t / c.cwd);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, c.summary)) << r.out;
    EXPECT_EQ(storedPaths(t / "out.sfx"), before);
    ProgramRun p = korval({"x", "-p", t / "out.sfx", "SRC\\CLI\\MAIN.CPP"});
    const Bytes now = prose(1200, 9);
    EXPECT_EQ(p.out, std::string(now.begin(), now.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Korval, UpdatePath,
    testing::Values(
        UpdateCase{"with_C", "", {"{A}", "-C", "proj", "src/cli/main.cpp"}, "1 replaced"},
        UpdateCase{"inside", "proj", {"../out.sfx", "src/cli/main.cpp"}, "1 replaced"},
        UpdateCase{"up_a_level",
                   "proj/docs",
                   {"{A}", "../src/cli/main.cpp"},
                   "0 files added, 1 replaced, 2 kept as they were"},
        UpdateCase{"dot_levels", "proj", {"{A}", "./src//cli/./main.cpp"}, "1 replaced"}),
    [](const testing::TestParamInfo<UpdateCase>& i) { return i.param.what; });

enum class Shows { written, printed, kept }; // files below OUT, bytes printed, paths kept

struct SlashCase {
    const char* what;
    std::vector<std::string> words; // behind korval, run in the test folder with A.SFX of proj
    Shows shows;
    std::vector<std::string> result; // the files, or the host files whose bytes, or the paths
};

void PrintTo(const SlashCase& c, std::ostream* os) { *os << c.what; }

class Slash : public testing::TestWithParam<SlashCase> {};

TEST_P(Slash, PartsLevelsAsABackslashDoes) {
    const SlashCase& c = GetParam();
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "A.SFX", t / "proj"}).exitCode, 0);
    ProgramRun r = korval(c.words, t.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    switch (c.shows) {
    case Shows::written: EXPECT_EQ(filesBelow(t / "OUT"), c.result); break;
    case Shows::printed: {
        std::string want;
        for (const std::string& f : c.result) {
            Bytes b = readFile(t / f);
            want += std::string(b.begin(), b.end());
        }
        EXPECT_EQ(r.out, want);
        break;
    }
    case Shows::kept: EXPECT_EQ(storedPaths(t / "A.SFX"), c.result); break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Slash,
    testing::Values(SlashCase{"x_p_slashes",
                              {"x", "-p", "A.SFX", "src/cli/main.cpp"},
                              Shows::printed,
                              {"proj/src/cli/main.cpp"}},
                    SlashCase{"x_p_backslashes",
                              {"x", "-p", "A.SFX", "SRC\\CLI\\MAIN.CPP", "docs/*.*"},
                              Shows::printed,
                              {"proj/docs/a.txt", "proj/src/cli/main.cpp"}}, // in stored order
                    // The destination is a host path; the SPECs behind it name stored ones.
                    SlashCase{"x_pattern",
                              {"x", "-q", "A.SFX", "out", "src/*.md"},
                              Shows::written,
                              {"SRC/README.MD"}},
                    SlashCase{"x_pattern_backslash",
                              {"x", "-q", "A.SFX", "out", "src\\cli\\*.*"},
                              Shows::written,
                              {"SRC/CLI/MAIN.CPP"}},
                    SlashCase{"d_slashes",
                              {"d", "-q", "A.SFX", "src/readme.md"},
                              Shows::kept,
                              {"DOCS\\A.TXT", "SRC\\CLI\\MAIN.CPP"}},
                    SlashCase{"d_backslashes",
                              {"d", "-q", "A.SFX", "SRC\\README.MD", "src/cli/*.cpp"},
                              Shows::kept,
                              {"DOCS\\A.TXT"}},
                    // A PATH typed with backslashes, as the archive names it, is the host
                    // path with slashes.
                    SlashCase{"u_backslashes",
                              {"u", "-q", "A.SFX", "-C", "proj", "src\\cli\\main.cpp"},
                              Shows::kept,
                              {"DOCS\\A.TXT", "SRC\\README.MD", "SRC\\CLI\\MAIN.CPP"}},
                    SlashCase{"exclude_backslashes",
                              {"a", "-q", "A.SFX", "proj", "-x", "src\\cli", "-x", "docs\\*.txt"},
                              Shows::kept,
                              {"SRC\\README.MD"}}),
    [](const testing::TestParamInfo<SlashCase>& i) { return i.param.what; });

struct ReportCase {
    const char* what;
    std::vector<std::string> existing; // below the test folder: a name ending in .txt a file
    std::vector<std::string> words;    // behind "korval x A.SFX"; "{T}" is the test folder
    std::string out;                   // standard output; "{T}" is the test folder
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.what; }

class Report : public testing::TestWithParam<ReportCase> {};

// What korval x reports is each file's path on this host, to be pasted: the
// levels that exist as they are named there, not as the extractor
// upper-cases them.
TEST_P(Report, NamesEachFileByItsHostPath) {
    const ReportCase& c = GetParam();
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "A.SFX", t / "proj"}).exitCode, 0);
    for (const std::string& e : c.existing) {
        if (e.ends_with(".txt"))
            t.write(e, text("old"));
        else
            std::filesystem::create_directories(t / e);
    }
    std::vector<std::string> words = {"x", "A.SFX"};
    for (const std::string& w : c.words) words.push_back(expand(w, "{T}", t.path()));
    ProgramRun r = korval(words, t.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expand(c.out, "{T}", t.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Report,
    testing::Values(
        ReportCase{"new_destination", {}, {"out", "docs/a.txt"}, "OUT/DOCS/A.TXT\n\r"},
        ReportCase{
            "destination_in_lower_case", {"out"}, {"out", "docs/a.txt"}, "out/DOCS/A.TXT\n\r"},
        ReportCase{
            "level_below_in_lower_case", {"out/docs"}, {"out", "docs/a.txt"}, "out/docs/A.TXT\n\r"},
        ReportCase{
            "file_in_lower_case", {"out/docs/a.txt"}, {"out", "docs/a.txt"}, "out/docs/a.txt\n\r"},
        ReportCase{
            "destination_ending_in_a_slash", {"out"}, {"out/", "docs/a.txt"}, "out/DOCS/A.TXT\n\r"},
        ReportCase{
            "absolute_destination", {"out"}, {"{T}/out", "docs/a.txt"}, "{T}/out/DOCS/A.TXT\n\r"},
        ReportCase{"drive_dropped", {"out"}, {"c:out", "docs/a.txt"}, "out/DOCS/A.TXT\n\r"},
        ReportCase{"no_destination", {}, {}, "DOCS/A.TXT\n\rSRC/README.MD\n\rSRC/CLI/MAIN.CPP\n\r"},
        ReportCase{"names_only", {"out"}, {"out", "docs/a.txt", "-n"}, "A.TXT\n\r"},
        // The extractor clears as many columns as it wrote.
        ReportCase{"one_line",
                   {"out"},
                   {"c:out", "docs/a.txt", "src/*.md", "-l"},
                   "out/DOCS/A.TXT\r" + std::string(16, ' ') + "\rout/SRC/README.MD"},
        ReportCase{
            "kept", {"out/docs/a.txt"}, {"-k", "out", "docs/a.txt"}, "out/docs/a.txt Skipped\n\r"}),
    [](const testing::TestParamInfo<ReportCase>& i) { return i.param.what; });

// A folder where mkdir fails for another cause than a missing level: one
// that may not be written, unless root may write anyway; then /sys, where
// no directory is made. "" where there is none.
std::string unmakeableBelow(const TempDir& t, int& cause) {
    std::filesystem::create_directory(t / "locked");
    chmod((t / "locked").c_str(), 0555);
    for (const std::string& dir : {t / "locked", std::string("/sys")}) {
        const std::string probe = dir + "/KORVAL.PRB";
        if (mkdir(probe.c_str(), 0700) == 0) {
            rmdir(probe.c_str());
            continue;
        }
        cause = errno;
        if (cause != ENOENT) return dir;
    }
    return "";
}

// What the destination could not be made for is the reason given, not that
// it is missing afterwards.
TEST(Korval, XNamesWhyTheDestinationCouldNotBeMade) {
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "A.SFX", t / "proj"}).exitCode, 0);
    int cause = 0;
    const std::string dir = unmakeableBelow(t, cause);
    if (dir.empty()) GTEST_SKIP() << "no folder here refuses a new directory";
    ProgramRun r = korval({"x", t / "A.SFX", dir + "/OUT", "docs/a.txt"});
    chmod((t / "locked").c_str(), 0755);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "korval: " + dir + "/OUT: " + std::strerror(cause) + "\n")) << r.err;
    EXPECT_FALSE(has(r.err, std::strerror(ENOENT))) << r.err;
}

} // namespace
