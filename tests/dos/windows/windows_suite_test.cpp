// The Windows extractors under Wine, checked against the Linux build: every
// case of the table (support/extractor_cases.h) that Windows can show runs
// through molv-windows.exe and molv-windows-i386.exe with the same archive
// and command line as through molv, and the console bytes, the exit code and
// the tree written must be those of the Linux run. Then what is Windows' own:
// --help and --version, a destination in any script, device names, streams,
// read-only and hard-linked files. All runs share one Wine prefix, made once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "front/console.h"
#include "support/extractor_cases.h"
#include "support/run_process.h"
#include "support/test_files.h"

namespace {

using namespace extractorcases;
using namespace testarchive;
namespace fs = std::filesystem;

struct Build {
    std::string name;   // of the test
    std::string exe;    // the extractor
    std::string loader; // Wine's loader for it
};

// KORVAL_WINE names the directory of Wine's loaders (wine64, wine); set
// empty, the suite is skipped as if Wine were not installed.
std::string wineDir() {
    const char* d = std::getenv("KORVAL_WINE");
    return d != nullptr ? d : "/usr/lib/wine";
}

const std::vector<Build> builds = {{"x86_64", WINDOWS_EXE_PATH, "wine64"},
                                   {"i386", WINDOWS_I386_EXE_PATH, "wine"}};

bool runs(const Build& b) {
    return !b.exe.empty() && pathExists(b.exe) && !wineDir().empty() &&
           access((wineDir() + "/" + b.loader).c_str(), X_OK) == 0;
}

// The cases Windows can show: not those of an older DOS, of too little
// memory or of the web page's DOS files, and not those of the DOS part.
bool forWindows(const ExtractorCase& c) {
    return c.version == "5 0" && c.reference != molvBeside && c.reference != silentEnd &&
           c.pageLevel.empty() && c.dosProgram == molvExe;
}

struct WindowsCase {
    ExtractorCase c;
    size_t build;
};

const std::vector<WindowsCase> cases = [] {
    std::vector<WindowsCase> v;
    for (size_t b = 0; b < builds.size(); b++)
        for (const ExtractorCase& c : allCases())
            if (forWindows(c)) v.push_back({c, b});
    return v;
}();

std::string caseName(const testing::TestParamInfo<WindowsCase>& info) {
    return builds[info.param.build].name + "_" + info.param.c.name;
}

// One Wine prefix for the whole run: making one takes seconds.
class Wine {
  public:
    Wine() {
        setenv("WINEPREFIX", prefix.path().c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        // Names and arguments pass between Linux and Windows as UTF-8.
        setenv("LC_ALL", "C.UTF-8", 1);
        // No prompts for the .NET and HTML runtimes, nor a window of any kind.
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        unsetenv("DISPLAY");
        // What the prefix starts (its server, services and desktop) stays
        // for the whole run, with none of our pipes: each run would start
        // them anew otherwise, and wait seconds for them to end. It ends a
        // minute after the last program, should this one end without
        // ending it.
        std::string boot =
            "cd '" + prefix.path() + "' && '" + wineDir() +
            "/wineserver' -p60 </dev/null >/dev/null 2>&1 && /usr/bin/timeout 120 '" + wineDir() +
            "/wine64' wineboot --init </dev/null >/dev/null 2>&1";
        ready = std::system(boot.c_str()) == 0;
        if (!ready) failure = "wineboot failed: " + boot;
    }
    ~Wine() {
        std::string server = wineDir() + "/wineserver";
        if (access(server.c_str(), X_OK) == 0) runProcess({server, "-k"}, prefix.path());
    }
    Wine(const Wine&) = delete;
    Wine& operator=(const Wine&) = delete;
    Ran run(const Build& b, std::vector<std::string> args, const std::string& cwd) {
        args.insert(args.begin(), {"/usr/bin/timeout", "60", wineDir() + "/" + b.loader});
        return runProcess(args, cwd);
    }
    TempDir prefix;
    bool ready = false;
    std::string failure;
};

Wine* wine = nullptr;

// The prefix and what runs in it end with the test program.
struct WineEnd : testing::Environment {
    void TearDown() override {
        delete wine;
        wine = nullptr;
    }
};
const auto* wineEnd = testing::AddGlobalTestEnvironment(new WineEnd);

void PrintTo(const WindowsCase& c, std::ostream* os) { PrintTo(c.c, os); }

class WindowsSuite : public testing::TestWithParam<WindowsCase> {
  protected:
    static void SetUpTestSuite() {
        if (!runs(builds[0]) && !runs(builds[1])) return;
        if (wine == nullptr) wine = new Wine;
    }
    void SetUp() override {
        if (!runs(builds[GetParam().build]))
            GTEST_SKIP() << "Wine or " << builds[GetParam().build].exe << " missing";
        ASSERT_TRUE(wine->ready) << wine->failure;
    }

    // The case's SFX.EXE behind `stub`, and the korval cases packed onto it.
    Bytes sfx(const ExtractorCase& c, const std::string& stub) {
        if (c.korvalLevel.empty()) return caseArchive(c, readBytes(stub));
        std::vector<std::string> linux = {"--stub", MOLV_PATH}, here = {"--stub", stub};
        if (c.restubbed) return korvalArchive(KORVAL_PATH, dir.path(), c.korvalLevel, linux, here);
        return korvalArchive(KORVAL_PATH, dir.path(), c.korvalLevel, here, {});
    }

    void place(const ExtractorCase& c, const std::string& root, const std::string& stub) {
        std::string d = root + "/" + c.name;
        fs::create_directories(d);
        writeFile(d + "/SFX.EXE", str(sfx(c, stub)), true);
        if (!c.blockingFile.empty()) writeFile(d + "/" + c.blockingFile, "in the way");
    }

    TempDir dir;
};

TEST_P(WindowsSuite, RunsAsTheLinuxBuildDoes) {
    const ExtractorCase& c = GetParam().c;
    const Build& b = builds[GetParam().build];
    place(c, dir / "linux", MOLV_PATH);
    place(c, dir / "windows", b.exe);
    std::string d = dir / "windows/" + c.name, before = readFile(d + "/SFX.EXE");
    std::vector<std::string> args = split(c.args);
    args.insert(args.begin(), c.reference == bareExtractor ? b.exe : "SFX.EXE");
    Ran r = wine->run(b, args, d);
    Outcome l = linuxReference(c, dir / "linux", MOLV_PATH);
    EXPECT_EQ(r.out, l.console);
    EXPECT_EQ(r.exitCode, l.exitCode) << r.err;
    EXPECT_EQ(treeOf(d, c.blockingFile), l.tree);
    // The program's own file is read, never written.
    EXPECT_EQ(readFile(d + "/SFX.EXE"), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsSuite, testing::ValuesIn(cases), caseName);

// What is Windows' own, through each build.
class WindowsOwn : public testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        if (!runs(build())) GTEST_SKIP() << "Wine or " << build().exe << " missing";
        if (wine == nullptr) wine = new Wine;
        ASSERT_TRUE(wine->ready) << wine->failure;
    }
    const Build& build() const { return builds[GetParam()]; }
    void place(const std::vector<Entry>& entries) {
        writeFile(dir / "SFX.EXE", str(archive(readBytes(build().exe), entries)), true);
    }
    Ran run(std::vector<std::string> args) {
        args.insert(args.begin(), "SFX.EXE");
        return wine->run(build(), args, dir.path());
    }
    // Everything below the folder but the archive.
    std::vector<std::string> written() {
        std::vector<std::string> t;
        for (const std::string& f : listTree(dir.path()))
            if (f.rfind("SFX.EXE=", 0) != 0) t.push_back(f);
        return t;
    }
    TempDir dir;
};

const std::string banner = front::bannerText;

TEST_P(WindowsOwn, HelpAndVersionWriteNothingAndOtherWordsKeepTheirMeaning) {
    place({{"", {{"A.TXT", stored(text("a"))}}}});
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--help"}, {"out", "--help"}, {"-s", "--version", "x"}}) {
        Ran r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(written().empty()) << args[0];
        bool help = args.size() != 3;
        EXPECT_NE(r.out.find(help ? "-r  let a pattern" : "molv " + std::string(KORVAL_VERSION)),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("KORVAL SFX 2.18 self"), std::string::npos);
    }
    Ran r = run({"out", "--s"});
    EXPECT_EQ(r.out, banner + "OUT\\A.TXT\n\r");
    EXPECT_EQ(r.exitCode, 1);
}

TEST_P(WindowsOwn, CommandLineLongerThanDosAllowsIsRefusedWhole) {
    place({{"", {{"A.TXT", stored(text("a"))}}}});
    Ran r = run({"out", std::string(130, 'x')});
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("127"), std::string::npos);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(written().empty());
    // 127 bytes are taken: " out", " " and 121 more, and the CR.
    r = run({"out", std::string(121, 'y')});
    EXPECT_EQ(r.out, banner);
}

// The destination is UTF-8 inside: its folder keeps its characters, shown
// upper-cased as the ASCII letters are; redirected, the report keeps the
// extractor's bytes.
TEST_P(WindowsOwn, DestinationInAnyScriptIsCreatedAsTyped) {
    place({{"", {{"NUL", stored(text("device"))}}}, {"SUB\\", {{"A.TXT", stored(text("a"))}}}});
    Ran r = run({"caf\xc3\xa9\\\xe6\x97\xa5"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(readFile(dir / "CAF\xc3\x89/\xe6\x97\xa5/SUB/A.TXT"), "a");
    EXPECT_EQ(r.out, banner + "CAF\xa3\x89\\\xc6\x77\x85\\NUL Open File Error!\n\r" +
                         "CAF\xa3\x89\\\xc6\x77\x85\\SUB\\A.TXT\n\r");
    // To a console the same report is text: the characters themselves, and
    // the banner and the failure words as they are.
    if (access("/usr/bin/script", X_OK) != 0) return;
    std::string loader = wineDir() + "/" + build().loader;
    Ran shown = runProcess({"/usr/bin/timeout", "60", "/usr/bin/script", "-qec",
                            "'" + loader + "' cmd /c SFX.EXE zo\xc3\xab", "/dev/null"},
                           dir.path());
    EXPECT_NE(shown.out.find("ZO\xc3\x8b\\SUB\\A.TXT"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(banner.substr(0, banner.find('\r'))), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(" Open File Error!"), std::string::npos) << shown.out;
}

TEST_P(WindowsOwn, DeviceNamesAndStreamsAreRefusedBeforeAnythingIsOpened) {
    place({{"",
            {{"CONOUT$", stored(text("console"))},
             {"COM9.LOG", stored(text("port"))},
             {"LPT5", stored(text("printer"))},
             {"OK.TXT", stored(text("ok"))}}}});
    Ran r = run({"out"});
    EXPECT_EQ(r.out, banner + "OUT\\CONOUT$ Open File Error!\n\r" +
                         "OUT\\COM9.LOG Open File Error!\n\r" + "OUT\\LPT5 Open File Error!\n\r" +
                         "OUT\\OK.TXT\n\r");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(written(), std::vector<std::string>{"OUT/OK.TXT=2"});
    // A destination ending in a colon that is no drive would name a stream.
    mkdir((dir / "ST").c_str(), 0755);
    r = run({"st:"});
    EXPECT_EQ(r.out, banner + "ST:CONOUT$ Open File Error!\n\r" +
                         "ST:COM9.LOG Open File Error!\n\r" + "ST:LPT5 Open File Error!\n\r" +
                         "ST:OK.TXT Open File Error!\n\r");
    EXPECT_EQ(r.exitCode, 0);
}

// A regular file is replaced by a new one: another link to it keeps its
// contents. A read-only file stays, as DOS keeps it.
TEST_P(WindowsOwn, ExistingFilesAreReplacedNeverWrittenThrough) {
    place({{"", {{"LINKED.TXT", stored(text("new"))}, {"RO.TXT", stored(text("new"))}}}});
    mkdir((dir / "OUT").c_str(), 0755);
    writeFile(dir / "OUT/LINKED.TXT", "old");
    ASSERT_EQ(link((dir / "OUT/LINKED.TXT").c_str(), (dir / "ELSEWHERE.TXT").c_str()), 0);
    writeFile(dir / "OUT/RO.TXT", "kept");
    chmod((dir / "OUT/RO.TXT").c_str(), 0444);
    Ran r = run({"out"});
    EXPECT_EQ(r.out, banner + "OUT\\LINKED.TXT\n\r" + "OUT\\RO.TXT Open File Error!\n\r");
    EXPECT_EQ(readFile(dir / "OUT/LINKED.TXT"), "new");
    EXPECT_EQ(readFile(dir / "ELSEWHERE.TXT"), "old");
    EXPECT_EQ(readFile(dir / "OUT/RO.TXT"), "kept");
}

// The run holds the destination from its first file on: no other program
// can rename it, and so put a link in its place, while files go into it by
// their paths. The run's reports fill a pipe of one page, so that it waits,
// with the root's files half done, while cmd tries.
TEST_P(WindowsOwn, DestinationIsHeldSoThatNoProgramMovesItMeanwhile) {
    place({{"", numberedFiles(1000, 3)}, {"Z\\", {{"LAST.TXT", stored(text("last"))}}}});
    mkdir((dir / "DEST").c_str(), 0755);
    std::string loader = wineDir() + "/" + build().loader;
    Stalled run =
        startStalled({"/usr/bin/timeout", "60", loader, "SFX.EXE", "dest"}, dir.path(), 30000);
    Ran moved = wine->run(build(), {"cmd", "/c", "move", "DEST", "MOVED"}, dir.path());
    run.end();
    EXPECT_NE(moved.exitCode, 0) << moved.out << moved.err;
    EXPECT_FALSE(pathExists(dir / "MOVED"));
    EXPECT_EQ(readFile(dir / "DEST/Z/LAST.TXT"), "last");
    EXPECT_EQ(readFile(dir / "DEST/F999.TXT"), "f");
}

// Alone in its console, as Explorer starts it, the program asks for a key
// before it ends, so that its window stays; started from a console's shell
// (cmd here) it never waits. A terminal (script) gives Wine a console.
TEST_P(WindowsOwn, WaitsForAKeyOnlyWhenItsConsoleIsItsAlone) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script(1) missing";
    place({{"", {{"A.TXT", stored(text("a"))}}}});
    std::string loader = wineDir() + "/" + build().loader;
    // The key comes once the program waits: one typed before is not taken.
    Ran alone = runProcess({"/bin/sh", "-c",
                            "(sleep 3; printf x) | /usr/bin/timeout 60 /usr/bin/script -qec \"'" +
                                loader + "' SFX.EXE alone\" /dev/null"},
                           dir.path());
    EXPECT_NE(alone.out.find("Press a key to close this window."), std::string::npos) << alone.out;
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_EQ(readFile(dir / "ALONE/A.TXT"), "a");
    Ran fromShell = runProcess({"/usr/bin/timeout", "60", "/usr/bin/script", "-qec",
                                "'" + loader + "' cmd /c SFX.EXE shell", "/dev/null"},
                               dir.path());
    EXPECT_EQ(fromShell.out.find("Press a key"), std::string::npos) << fromShell.out;
    EXPECT_NE(fromShell.out.find("SHELL\\A.TXT"), std::string::npos) << fromShell.out;
    EXPECT_EQ(readFile(dir / "SHELL/A.TXT"), "a");
    // Under -s alone it shows nothing, the prompt neither: there is no
    // report to read.
    Ran silent = runProcess({"/usr/bin/timeout", "60", "/usr/bin/script", "-qec",
                             "'" + loader + "' SFX.EXE quiet -s", "/dev/null"},
                            dir.path());
    EXPECT_EQ(silent.out.find("Press a key"), std::string::npos) << silent.out;
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_EQ(readFile(dir / "QUIET/A.TXT"), "a");
}

INSTANTIATE_TEST_SUITE_P(Builds, WindowsOwn, testing::Values(0, 1),
                         [](const testing::TestParamInfo<size_t>& i) {
                             return builds[i.param].name;
                         });

} // namespace
