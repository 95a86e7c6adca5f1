// The output tree at its limits, through the self-extracting file and
// korval x: a destination swapped for a link while the run holds it, a
// process allowed few descriptors, and a destination that already holds a
// great many names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "extracting_tools.h"
#include "support/run_process.h"
#include "support/test_archive.h"
#include "support/test_files.h"

namespace {

using namespace testarchive;
namespace fs = std::filesystem;

Bytes molvBytes() { return readBytes(MOLV_PATH); }

std::string shellWords(const std::vector<std::string>& argv) {
    std::string s;
    for (const std::string& a : argv) s += " '" + a + "'";
    return s;
}

class Limits : public testing::TestWithParam<Tool> {};

// The run holds the destination it opened: swapped for a link to another
// folder while the run is under way, and with more directories to come than
// the run keeps open, it still writes into the folder it began with. The
// run's reports fill a pipe of one page, so that it waits, with the root's
// files half done, while the test swaps.
TEST_P(Limits, DestinationSwappedForALinkKeepsTheFolderItWas) {
    TempDir t;
    std::vector<Entry> entries = {{"", numberedFiles(600, 3)}};
    for (int i = 0; i < 70; i++)
        entries.push_back({"X\\Y" + std::to_string(i) + "\\", {{"G.TXT", stored(text("g"))}}});
    entries.push_back({"Z\\", {{"LAST.TXT", stored(text("last"))}}});
    writeFile(t / "sfx", str(archive(molvBytes(), entries)), true);
    mkdir((t / "dest").c_str(), 0755);
    mkdir((t / "outside").c_str(), 0755);

    // The first page of reports is in: the run has opened the destination
    // and waits to write the next.
    Stalled run = startStalled(commandOf(GetParam(), t / "sfx", {"dest"}), t.path(), 10000);
    ASSERT_EQ(rename((t / "dest").c_str(), (t / "held").c_str()), 0);
    ASSERT_EQ(symlink("outside", (t / "dest").c_str()), 0);
    run.end();

    EXPECT_EQ(listTree(t / "outside"), std::vector<std::string>{});
    EXPECT_EQ(readFile(t / "held/Z/LAST.TXT"), "last");
    EXPECT_EQ(listTree(t / "held").size(), 671u);
}

// Few descriptors: the run reopens directories it gave up, each from one it
// holds, and with the fewest a process can work with it holds one at a time.
// A descriptor the next open needs is never the one given up.
TEST_P(Limits, FewDescriptorsStillReachEveryDirectory) {
    TempDir t;
    std::vector<Entry> entries = {{"A\\B\\C\\D\\", {{"F.TXT", stored(text("deep"))}}}};
    for (int i = 1; i <= 9; i++)
        entries.push_back({"G" + std::to_string(i) + "\\", {{"F.TXT", stored(text("g"))}}});
    writeFile(t / "sfx", str(archive(molvBytes(), entries)), true);
    for (int limit : {9, 8}) {
        std::string dest = "OUT" + std::to_string(limit);
        std::string words =
            shellWords(commandOf(GetParam(), t / "sfx", {dest, "*.*", "A\\B\\C\\D\\*.*", "-r"}));
        Ran r = runProcess(
            {"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec" + words}, t.path());
        EXPECT_EQ(r.out.find("Error"), std::string::npos) << "ulimit -n " << limit << "\n" << r.out;
        EXPECT_EQ(r.exitCode, GetParam() == selfExtracting ? 11 : 0) << r.err;
        EXPECT_EQ(listTree(t / dest).size(), 10u) << "ulimit -n " << limit;
        EXPECT_EQ(readFile(t / dest + "/A/B/C/D/F.TXT"), "deep");
    }
}

// The largest resident size of a run, in KiB.
long peakOf(std::vector<std::string> argv, const std::string& cwd, int* exitCode) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return use.ru_maxrss;
}

// A destination of many names costs no memory for each, and a name that
// answers to a stored one is still found among them: the lower-case file is
// replaced, not joined by an upper-case one, and so is one that the
// upper-casing turns into the stored name ("café" into "CAF\xA3\x89").
TEST_P(Limits, CrowdedDestinationCostsNoMemoryPerName) {
    TempDir t;
    writeFile(t / "sfx",
              str(archive(molvBytes(), {{"",
                                         {{"README.TXT", stored(text("new readme"))},
                                          {"caf\xc3\xa9.txt", stored(text("new cafe"))},
                                          {"NEW.TXT", stored(text("new"))}}}})),
              true);
    mkdir((t / "empty").c_str(), 0755);
    mkdir((t / "crowded").c_str(), 0755);
    int dir = open((t / "crowded").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const int names = 30000;
    for (int i = 0; i < names; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "name-%06d", i);
        ASSERT_EQ(symlinkat("nowhere", dir, name), 0);
        if (i == names / 2) writeFile(t / "crowded/readme.txt", "old readme");
        if (i == names / 3) writeFile(t / "crowded/caf\xc3\xa9.txt", "old cafe");
    }
    close(dir);

    int code = 0;
    long empty = peakOf(commandOf(GetParam(), t / "sfx", {"empty"}), t.path(), &code);
    long crowded = peakOf(commandOf(GetParam(), t / "sfx", {"crowded"}), t.path(), &code);
    EXPECT_EQ(code, GetParam() == selfExtracting ? 3 : 0);
    EXPECT_EQ(readFile(t / "crowded/readme.txt"), "new readme");
    EXPECT_FALSE(pathExists(t / "crowded/README.TXT"));
    EXPECT_EQ(readFile(t / "crowded/caf\xc3\xa9.txt"), "new cafe");
    EXPECT_FALSE(pathExists(t / "crowded/CAF\xA3\x89.TXT"));
    EXPECT_EQ(readFile(t / "crowded/NEW.TXT"), "new");
    // Bounded whatever the count: the filter of name keys, 2 MiB, and no more.
    EXPECT_LT(crowded - empty, 3 * 1024) << "KiB more among " << names << " names";
}

INSTANTIATE_TEST_SUITE_P(Tools, Limits, testing::Values(selfExtracting, korvalX),
                         [](const auto& info) { return toolName(info.param); });

} // namespace
