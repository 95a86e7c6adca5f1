// What the destination already holds: below the destination the user names,
// the self-extracting file and korval x follow no link and write into nothing
// but a regular file of their own making.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "extracting_tools.h"
#include "front/console.h"
#include "support/run_process.h"
#include "support/test_archive.h"
#include "support/test_files.h"

namespace {

using namespace testarchive;
namespace fs = std::filesystem;

const std::string banner = front::bannerText;

std::string stubOf(Tool t) {
    return t == armUnderQemu ? MOLV_LINUX_DIR "/molv-linux-aarch64" : MOLV_PATH;
}

// Why `tool` cannot run here, or "".
std::string missing(Tool tool) {
    if (tool != armUnderQemu) return "";
    if (std::string(QEMU_AARCH64).empty()) return "qemu-aarch64-static is not installed";
    if (!std::filesystem::exists(stubOf(tool))) return "molv-linux-aarch64 was not built";
    return "";
}

// Every file the archive holds, in archive order, with its contents.
const std::vector<std::pair<std::string, std::string>> members = {{"A.TXT", "new A\n"},
                                                                  {"B.TXT", "new B\n"},
                                                                  {"SUB\\F.TXT", "new F\n"},
                                                                  {"PARENT\\P.TXT", "new P\n"}};

std::vector<Entry> memberEntries() {
    return {{"", {{"A.TXT", stored(text("new A\n"))}, {"B.TXT", stored(text("new B\n"))}}},
            {"SUB\\", {{"F.TXT", stored(text("new F\n"))}}},
            {"PARENT\\", {{"P.TXT", stored(text("new P\n"))}}}};
}

// Each path below `root` with what it is: a file's contents, a link's
// target, or a directory; links are not followed.
std::map<std::string, std::string> snapshot(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> s;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (!skip.empty() && (rel == skip || rel.rfind(skip + "/", 0) == 0)) continue;
        if (e.is_symlink())
            s[rel] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            s[rel] = "file " + readFile(e.path().string());
        else
            s[rel] = e.is_directory() ? "directory" : "other";
    }
    return s;
}

// One tree per case: the self-extracting file `sfx`, a folder `outside`
// with VICTIM in it, and the destination `dest`.
class Tree {
  public:
    explicit Tree(Tool tool) : tool(tool) {
        writeFile(t / "sfx", str(archive(readBytes(stubOf(tool)), memberEntries())), true);
        mkdir((t / "outside").c_str(), 0755);
        writeFile(t / "outside/VICTIM", "victim\n");
        mkdir((t / "dest").c_str(), 0755);
    }
    // Runs the tool on `dest`; a run that blocks is ended after 10 seconds.
    Ran extract(const std::string& destination = "dest", long fileSizeLimit = -1) {
        std::vector<std::string> argv = {"/usr/bin/timeout", "10"};
        for (const std::string& w : commandOf(tool, t / "sfx", {destination})) argv.push_back(w);
        return runProcess(argv, t.path(), fileSizeLimit);
    }
    Tool tool;
    TempDir t;
};

// korval x shows a file's path on this host, below dest as it was typed;
// the extractor shows the path it makes.
std::string shownPath(Tool tool, const std::string& member) {
    if (tool != korvalX) return "DEST\\" + member;
    std::string p = "dest/" + member;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// The console of a run over `members` below DEST whose file `refused` (a
// DOS path below DEST, or none) is reported " Open", by korval x under the
// host path `refusedAs` when that is another name that answers to it.
// korval x prints no banner.
std::string consoleWith(Tool tool, const std::string& refused, const std::string& refusedAs = "") {
    std::string c = tool != korvalX ? banner : "";
    for (const auto& m : members) {
        std::string shown = shownPath(tool, m.first);
        if (m.first == refused && tool == korvalX && !refusedAs.empty()) shown = refusedAs;
        c += shown + (m.first == refused ? " Open File Error!\n\r" : "\n\r");
    }
    return c;
}

struct Trap {
    std::string name;
    std::function<void(const TempDir&)> lay; // what dest holds before the run
    std::string refused;                     // the member reported " Open", or ""
    std::string cause;                       // what korval x says of it
    std::string refusedAs = "";              // its host path, when another name answers to it
};

void linkAt(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

const std::vector<Trap> traps = {
    {"FileLink", [](const TempDir& t) { linkAt("../outside/VICTIM", t / "dest/A.TXT"); }, "A.TXT",
     "dest/A.TXT: is a symbolic link"},
    // Found for A.TXT by the case-insensitive match.
    {"LowerCaseLink", [](const TempDir& t) { linkAt("../outside/VICTIM", t / "dest/a.txt"); },
     "A.TXT", "dest/a.txt: is a symbolic link", "dest/a.txt"},
    {"DirectoryLink", [](const TempDir& t) { linkAt("../outside", t / "dest/SUB"); }, "SUB\\F.TXT",
     "dest/SUB: is a symbolic link"},
    {"DanglingLink", [](const TempDir& t) { linkAt("../outside/NEW.TXT", t / "dest/B.TXT"); },
     "B.TXT", "dest/B.TXT: is a symbolic link"},
    {"ParentLink", [](const TempDir& t) { linkAt("..", t / "dest/PARENT"); }, "PARENT\\P.TXT",
     "dest/PARENT: is a symbolic link"},
    {"DeviceLink", [](const TempDir& t) { linkAt("/dev/null", t / "dest/A.TXT"); }, "A.TXT",
     "dest/A.TXT: is a symbolic link"},
    {"Fifo", [](const TempDir& t) { ASSERT_EQ(mkfifo((t / "dest/B.TXT").c_str(), 0644), 0); },
     "B.TXT", "dest/B.TXT: is not a regular file"},
    {"DirectoryInTheWay", [](const TempDir& t) { mkdir((t / "dest/b.txt").c_str(), 0755); },
     "B.TXT", "dest/b.txt: is not a regular file", "dest/b.txt"},
    {"FileInTheWay", [](const TempDir& t) { writeFile(t / "dest/SUB", "a file\n"); }, "SUB\\F.TXT",
     "dest/SUB: Not a directory"},
    // Replaced by a new file: the other name keeps the old contents.
    {"HardLink",
     [](const TempDir& t) {
         ASSERT_EQ(link((t / "outside/VICTIM").c_str(), (t / "dest/A.TXT").c_str()), 0);
     },
     "", ""},
};

void PrintTo(const Trap& t, std::ostream* os) { *os << t.name; }

class Trapped : public testing::TestWithParam<std::tuple<Trap, Tool>> {};

TEST_P(Trapped, NothingOutsideChangesAndTheTrapIsReported) {
    const auto& [trap, tool] = GetParam();
    if (!missing(tool).empty()) GTEST_SKIP() << missing(tool);
    Tree tree(tool);
    const TempDir& t = tree.t;
    trap.lay(t);
    auto outsideBefore = snapshot(t.path(), "dest");
    auto destBefore = snapshot(t / "dest", "");

    Ran r = tree.extract();

    EXPECT_EQ(r.out, consoleWith(tool, trap.refused, trap.refusedAs));
    if (tool != korvalX) {
        EXPECT_EQ(r.exitCode, trap.refused.empty() ? 4 : 3);
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_EQ(r.exitCode, trap.refused.empty() ? 0 : 1);
        std::string said = trap.cause.empty() ? "" : "korval: " + trap.cause + "\n";
        EXPECT_EQ(r.err.substr(0, said.size()), said) << r.err;
    }
    EXPECT_EQ(snapshot(t.path(), "dest"), outsideBefore);
    auto destAfter = snapshot(t / "dest", "");
    for (const auto& m : members) {
        if (m.first == trap.refused) continue;
        std::string host = m.first;
        std::replace(host.begin(), host.end(), '\\', '/');
        EXPECT_EQ(destAfter[host], "file " + m.second) << host;
    }
    // A refused trap is left as it was.
    for (const auto& [path, what] : destBefore)
        if (!trap.refused.empty()) EXPECT_EQ(destAfter[path], what) << path;
}

INSTANTIATE_TEST_SUITE_P(Cases, Trapped,
                         testing::Combine(testing::ValuesIn(traps),
                                          testing::Values(selfExtracting, korvalX, armUnderQemu)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    toolName(std::get<1>(info.param));
                         });

class Destination : public testing::TestWithParam<Tool> {
  protected:
    void SetUp() override {
        if (!missing(GetParam()).empty()) GTEST_SKIP() << missing(GetParam());
    }
};

// The user chose the destination: links on the way to it and the
// destination itself are followed.
TEST_P(Destination, NamedThroughLinksIsFollowed) {
    Tree tree(GetParam());
    const TempDir& t = tree.t;
    mkdir((t / "real").c_str(), 0755);
    mkdir((t / "real/inner").c_str(), 0755);
    linkAt("real", t / "via");
    linkAt("inner", t / "real/dest");
    Ran r = tree.extract("via/dest");
    EXPECT_EQ(r.exitCode, GetParam() != korvalX ? 4 : 0) << r.err;
    EXPECT_EQ(listTree(t / "real/inner"),
              (std::vector<std::string>{"A.TXT=6", "B.TXT=6", "PARENT/P.TXT=6", "SUB/F.TXT=6"}));
}

// The file being read is never replaced, whatever name reaches it.
TEST_P(Destination, HoldingTheArchiveKeepsIt) {
    Tree tree(GetParam());
    const TempDir& t = tree.t;
    std::string before = readFile(t / "sfx");
    ASSERT_EQ(link((t / "sfx").c_str(), (t / "dest/b.txt").c_str()), 0);
    Ran r = tree.extract();
    EXPECT_EQ(r.out, consoleWith(GetParam(), "B.TXT", "dest/b.txt"));
    if (GetParam() == korvalX)
        EXPECT_EQ(r.err.rfind("korval: dest/b.txt: is the archive itself\n", 0), 0u) << r.err;
    EXPECT_EQ(readFile(t / "sfx"), before);
}

TEST_P(Destination, FullDiskFailsTheFileThatDoesNotFit) {
    Tree tree(GetParam());
    Ran r = tree.extract("dest", 3);
    std::string c = GetParam() != korvalX ? banner : "";
    for (const auto& m : members) c += shownPath(GetParam(), m.first) + " Write File Error!\n\r";
    EXPECT_EQ(r.out, c);
    if (GetParam() == korvalX)
        EXPECT_EQ(r.err.rfind("korval: dest/A.TXT: File too large\n", 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, Destination, testing::Values(selfExtracting, korvalX, armUnderQemu),
                         [](const auto& info) { return toolName(info.param); });

} // namespace
