// The Windows output tree's decisions through its seam (output_tree.h), over
// the scripted kernel32: what Wine cannot show, reparse points above all, is
// checked here on the very code the extractor runs.
#include <gtest/gtest.h>

#include "dos/windows/front_steps.h"
#include "dos/windows/output_tree.h"
#include "dos/windows/scripted_kernel32.h"
#include "support/test_name.h"

using namespace dos::winhost;

namespace {

using scripted::directory;
using scripted::extract;
using scripted::file;
using scripted::fs;
using scripted::pipe;

const uint32_t reparse = win::attributeReparsePoint, readOnly = win::attributeReadOnly;

struct Placed {
    const char* path;
    scripted::Kind kind;
    uint32_t attributes = 0;
    const char* target = ""; // of a reparse point
};

struct TreeCase {
    const char* what;
    std::vector<Placed> before;
    const char* destination; // as typed
    const char* stored;      // the stored directory and file name
    bool created;
    // No call names a path that begins with this (below a reparse point).
    const char* untouched = "\x01";
    std::vector<std::string> after = {}; // paths that must still be as they were
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.what; }

class WindowsTree : public testing::TestWithParam<TreeCase> {
  protected:
    void SetUp() override {
        outputForget();
        fs = {};
        for (const Placed& s : GetParam().before) {
            fs.add(s.path, s.kind, s.attributes);
            fs.nodes[s.path].contents = s.target;
        }
    }
};

TEST_P(WindowsTree, NothingIsFollowedOrReplacedBelowTheDestination) {
    const TreeCase& c = GetParam();
    std::map<std::string, scripted::Node> kept;
    for (const std::string& p : c.after) kept[p] = fs.nodes.at(p);
    win::Handle h = extract(c.destination, c.stored);
    EXPECT_EQ(h != win::invalidHandle, c.created);
    for (const std::string& call : fs.calls)
        EXPECT_EQ(call.find(std::string(" ") + c.untouched), std::string::npos) << call;
    for (const auto& [p, n] : kept) {
        ASSERT_TRUE(fs.has(p)) << p;
        EXPECT_EQ(fs.nodes[p].index, n.index) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsTree,
    testing::Values(
        TreeCase{"new tree", {}, "out", "DOCS\\A.TXT", true},
        TreeCase{"junction below the destination",
                 {{"OUT", directory},
                  {"OUT\\DOCS", directory, reparse, "ELSEWHERE"},
                  {"ELSEWHERE", directory}},
                 "out",
                 "DOCS\\A.TXT",
                 false,
                 "OUT\\DOCS\\"},
        TreeCase{"junction two levels down",
                 {{"OUT", directory},
                  {"OUT\\A", directory},
                  {"OUT\\A\\B", directory, reparse, "X"},
                  {"X", directory}},
                 "out",
                 "A\\B\\C\\D.TXT",
                 false,
                 "OUT\\A\\B\\"},
        TreeCase{"symbolic link in the file's place",
                 {{"OUT", directory}, {"OUT\\A.TXT", file, reparse, "SECRET"}, {"SECRET", file}},
                 "out",
                 "A.TXT",
                 false,
                 "SECRET",
                 {"OUT\\A.TXT", "SECRET"}},
        TreeCase{"directory in the file's place",
                 {{"OUT", directory}, {"OUT\\A.TXT", directory}},
                 "out",
                 "A.TXT",
                 false,
                 "\x01",
                 {"OUT\\A.TXT"}},
        TreeCase{"pipe in the file's place",
                 {{"OUT", directory}, {"OUT\\A.TXT", pipe}},
                 "out",
                 "A.TXT",
                 false,
                 "\x01",
                 {"OUT\\A.TXT"}},
        TreeCase{"read-only file",
                 {{"OUT", directory}, {"OUT\\A.TXT", file, readOnly}},
                 "out",
                 "A.TXT",
                 false,
                 "\x01",
                 {"OUT\\A.TXT"}},
        TreeCase{"file where a directory goes",
                 {{"OUT", directory}, {"OUT\\DOCS", file}},
                 "out",
                 "DOCS\\A.TXT",
                 false,
                 "OUT\\DOCS\\",
                 {"OUT\\DOCS"}},
        // The destination is the user's: a link there is followed.
        TreeCase{"junction as the destination",
                 {{"LINK", directory, reparse, "REAL"}, {"REAL", directory}},
                 "link",
                 "A.TXT",
                 true},
        // Its levels as well, where the upper-casing would turn '{' into '['.
        TreeCase{"destination as typed", {}, "{x}\\sub", "A.TXT", true, "[X]"},
        // A bar can be no part of a Windows name; DOS reads it as a backslash.
        TreeCase{"bar in the destination", {}, "out|sub", "A.TXT", true, "OUT|"},
        TreeCase{"device name", {{"OUT", directory}}, "out", "COM3.TXT", false, "OUT\\COM3"},
        TreeCase{"device name as a directory",
                 {{"OUT", directory}},
                 "out",
                 "AUX\\A.TXT",
                 false,
                 "OUT\\AUX"},
        TreeCase{
            "stream behind a destination", {{"OUT", directory}}, "out:", "A.TXT", false, "OUT:"},
        TreeCase{"device namespace", {}, "\\\\.\\pipe", "A.TXT", false, "\\\\.\\"}),
    [](const testing::TestParamInfo<TreeCase>& i) { return testName(i.param.what); });

// The destination is held from its first file on as the levels below it
// are, so that nobody can rename it and put a link in its place between two
// files (Wine showed the files after such a swap going where the link led);
// a link it is reached through is the user's, and followed.
TEST(WindowsTreeDestination, IsHeldInPlaceWhileFilesGoIntoIt) {
    struct Row {
        const char* typed;
        const char* held;
    };
    for (Row r :
         {Row{"out", "OUT"}, Row{"out\\", "OUT"}, Row{"c:\\out", "C:\\OUT"}, Row{"link", "REAL"}}) {
        outputForget();
        fs = {};
        fs.add("C:\\OUT", directory);
        fs.add("LINK", directory, reparse);
        fs.nodes["LINK"].contents = "REAL";
        fs.add("REAL", directory);
        EXPECT_FALSE(scripted::heldInPlace(r.held)) << r.typed;
        for (const char* stored : {"A.TXT", "DOCS\\B.TXT", "C.TXT"}) {
            win::Handle h = extract(r.typed, stored);
            ASSERT_NE(h, win::invalidHandle) << r.typed << " " << stored;
            CloseHandle(h);
            EXPECT_TRUE(scripted::heldInPlace(r.held)) << r.typed << " " << stored;
        }
        outputForget();
        EXPECT_FALSE(scripted::heldInPlace(r.held)) << r.typed;
    }
}

// A regular file is deleted and created anew, so that its other links keep
// their contents; the archive itself never is.
TEST(WindowsTreeReplace, ARegularFileIsReplacedByANewOneButNeverTheArchive) {
    outputForget();
    fs = {};
    fs.add("OUT", directory);
    fs.add("OUT\\A.TXT", file);
    fs.add("OUT\\SFX.EXE", file);
    uint32_t old = fs.nodes["OUT\\A.TXT"].index;
    ASSERT_NE(extract("out", "A.TXT"), win::invalidHandle);
    EXPECT_NE(fs.nodes["OUT\\A.TXT"].index, old);
    std::vector<std::string> order;
    for (const std::string& c : fs.calls)
        if (c.find("OUT\\A.TXT") != std::string::npos) order.push_back(c.substr(0, c.find(' ')));
    EXPECT_EQ(order, (std::vector<std::string>{"CreateFileW", "CreateFileW", "DeleteFileW",
                                               "CreateFileW"}));

    win::Handle archive =
        CreateFileW(u"OUT\\SFX.EXE", win::genericRead, 0, nullptr, win::openExisting, 0, nullptr);
    outputSetArchive(archive);
    uint32_t own = fs.nodes["OUT\\SFX.EXE"].index;
    EXPECT_EQ(extract("out", "SFX.EXE"), win::invalidHandle);
    EXPECT_EQ(fs.nodes["OUT\\SFX.EXE"].index, own);
    outputSetArchive(win::invalidHandle);
}

} // namespace
