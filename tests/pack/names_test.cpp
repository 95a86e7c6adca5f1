// Which names the packer refuses: those the extractor would not give back as
// they are, and under --dos those DOS cannot hold.
#include <gtest/gtest.h>

#include "pack/input_files.h"
#include "pack/storable_names.h"
#include "support/test_name.h"

namespace {

// In every row below, a name refused without --dos is refused with it too: the option only narrows
// what can be stored.
struct NameCase {
    std::string name;
    bool storable;    // without --dos
    bool storableDos; // with --dos
};

class ComponentRule : public testing::TestWithParam<NameCase> {};

// A problem tests true when the name is refused, hence the negation before the comparison with the
// expected verdict.
TEST_P(ComponentRule, RefusesWhatWouldNotComeBack) {
    const NameCase& c = GetParam();
    EXPECT_EQ(!pack::componentProblem(c.name, false), c.storable)
        << describe(pack::componentProblem(c.name, false));
    EXPECT_EQ(!pack::componentProblem(c.name, true), c.storableDos)
        << describe(pack::componentProblem(c.name, true));
}

// Several rows stand on either side of a limit: con is a device and console is not, com9.log is
// and com10 is not, lpt5 is and lpt is not, so a device name must match the whole part before the
// dot. After a hexadecimal escape, a digit or a letter from a to f would be read as part of the
// escape; keep that in mind when adding rows.
INSTANTIATE_TEST_SUITE_P(
    Names, ComponentRule,
    testing::Values(NameCase{"readme.txt", true, true}, NameCase{"README.TXT", true, true},
                    NameCase{"Makefile", true, true}, NameCase{"a b", false, false},
                    NameCase{"tab\there", false, false},
                    NameCase{std::string("\x01x"), false, false},
                    NameCase{"caf\xC3\xA9", false, false}, NameCase{"del\x7F", false, false},
                    NameCase{"a|b", false, false}, NameCase{"c:x", false, false},
                    NameCase{"a\\b", false, false}, NameCase{".", false, false},
                    NameCase{"..", false, false}, NameCase{"", false, false},
                    // Allowed by DOS, but '{' and '}' upper-case to '[' and ']'.
                    NameCase{"{x}", true, false}, NameCase{"a~1.txt", true, true},
                    NameCase{"x`y", true, true}, NameCase{"a+b", true, false},
                    NameCase{"ninechars", true, false}, NameCase{"a.text", true, false},
                    NameCase{"a.b.c", true, false}, NameCase{".profile", true, false},
                    NameCase{"name.", true, false}, NameCase{"con", true, false},
                    NameCase{"Lpt1.doc", true, false}, NameCase{"console", true, true},
                    // Devices to Windows as well, with any extension.
                    NameCase{"conin$", true, false}, NameCase{"CONOUT$.TXT", true, false},
                    NameCase{"com9.log", true, false}, NameCase{"lpt5", true, false},
                    NameCase{"aux.c", true, false}, NameCase{"clock$", true, false},
                    NameCase{"com10", true, true}, NameCase{"lpt", true, true},
                    NameCase{"ndk-stl-c++.cmake", true, false}));

TEST(Upcasing, EveryByteFrom0x61LosesTheBit) {
    EXPECT_EQ(pack::upcased("readme.txt"), "README.TXT");
    // Clearing 0x20 takes '{' from 0x7B to 0x5B, which is '[', and '~' from 0x7E to 0x5E, which is
    // '^'. The backquote at 0x60 lies just below the range and stays.
    EXPECT_EQ(pack::upcased("`az{}~"), "`AZ[]^");
    EXPECT_EQ(pack::upcased("A-Z_09"), "A-Z_09");
}

// The directory is the stored one, empty or ending in a backslash. Nothing is converted here, so
// callers write the stored spelling themselves, already upper-cased.
pack::InputFile file(const std::string& host, const std::string& dir, const std::string& name) {
    return {host, dir, name, 0};
}

struct StoredCase {
    const char* what;
    std::vector<pack::InputFile> files;
    size_t problems;
    std::vector<std::string> leftOut; // host paths, when the unstorable are left out
};

class StoredNames : public testing::TestWithParam<StoredCase> {};

// Counts problems, not pairs: three files stored as A make two, one for each file after the first,
// where pairs would make three.
TEST_P(StoredNames, CountsEachProblemOnce) {
    EXPECT_EQ(pack::storedNameProblems(GetParam().files).size(), GetParam().problems)
        << testing::PrintToString(pack::storedNameProblems(GetParam().files));
}

// Dropped files are found by host path, so the host paths within one case must differ, or a
// dropped file would pass for a kept one. The vectors are compared element by element, so leftOut
// has to follow the order of the input.
TEST_P(StoredNames, LeavingOutTheUnstorableLeavesNoProblem) {
    std::vector<pack::InputFile> kept = pack::withoutUnstorable(GetParam().files);
    EXPECT_TRUE(pack::storedNameProblems(kept).empty());
    std::vector<std::string> left;
    for (const pack::InputFile& f : GetParam().files) {
        bool stays = false;
        for (const pack::InputFile& k : kept) stays = stays || k.hostPath == f.hostPath;
        if (!stays) left.push_back(f.hostPath);
    }
    EXPECT_EQ(left, GetParam().leftOut);
}

// 69 letters and the backslash make 70, so an 8-character name reaches the 78 still accepted and a
// 9-character name the 79 that are refused.
const std::string dir70 = std::string(69, 'D') + "\\";

// Of files sharing a stored name the first stays and the later ones go. Where a file meets a
// directory, the file goes even when it comes first: a/b is left out because the stored path of
// a/B/c needs B as a directory.
INSTANTIATE_TEST_SUITE_P(
    Sets, StoredNames,
    testing::Values(StoredCase{"distinct",
                               {file("a", "", "A"), file("b", "", "B"), file("s/a", "S\\", "A")},
                               0,
                               {}},
                    StoredCase{"collide once upper-cased",
                               {file("a.txt", "", "A.TXT"), file("A.TXT", "", "A.TXT")},
                               1,
                               {"A.TXT"}},
                    StoredCase{"three under one name",
                               {file("a", "", "A"), file("b/a", "", "A"), file("c/a", "", "A")},
                               2,
                               {"b/a", "c/a"}},
                    StoredCase{"a file where a directory is",
                               {file("sub", "", "SUB"), file("Sub/x", "SUB\\", "X")},
                               1,
                               {"sub"}},
                    StoredCase{"a file where a deeper directory is",
                               {file("a/b", "A\\", "B"), file("a/B/c", "A\\B\\", "C")},
                               1,
                               {"a/b"}},
                    StoredCase{"78 characters", {file("long", dir70, "12345678")}, 0, {}},
                    StoredCase{"79 characters", {file("long", dir70, "123456789")}, 1, {"long"}}),
    [](const testing::TestParamInfo<StoredCase>& i) { return testName(i.param.what); });

struct ProgramNameCase {
    const char* name;
    pack::ProblemCode problem;
};

class DosProgramName : public testing::TestWithParam<ProgramNameCase> {};

TEST_P(DosProgramName, OnlyWhatDosRuns) {
    const pack::Problem p = pack::dosProgramNameProblem(GetParam().name);
    EXPECT_EQ(p.code, GetParam().problem) << describe(p);
}

using Code = pack::ProblemCode;
// The expected code also fixes which check speaks first: GAME.EXEC breaks the 8.3 form too, yet
// has to be reported as notExe. MY GAME.EXE has only seven characters before the dot, so it is the
// space that refuses it.
INSTANTIATE_TEST_SUITE_P(Names, DosProgramName,
                         testing::Values(ProgramNameCase{"GAME.EXE", Code::none},
                                         ProgramNameCase{"game.exe", Code::none},
                                         ProgramNameCase{"A.EXE", Code::none},
                                         ProgramNameCase{"dos.sfx", Code::notExe},
                                         ProgramNameCase{"GAME.COM", Code::notExe},
                                         ProgramNameCase{"GAME.EXEC", Code::notExe},
                                         ProgramNameCase{"LONGNAME1.EXE", Code::notDos83},
                                         ProgramNameCase{".EXE", Code::notDos83},
                                         ProgramNameCase{"A.B.EXE", Code::notDos83},
                                         ProgramNameCase{"MY GAME.EXE", Code::byteEndsName},
                                         ProgramNameCase{"A+B.EXE", Code::notDosCharacter},
                                         ProgramNameCase{"CON.EXE", Code::deviceName}));

TEST(StoredNames, TheMessageNamesBothPaths) {
    auto p = pack::storedNameProblems({file("x/a.txt", "", "A.TXT"), file("y/A.txt", "", "A.TXT")});
    // Ends the test when the count is off, so that p[0] is not read from an empty vector.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].find("x/a.txt"), std::string::npos);
    EXPECT_NE(p[0].find("y/A.txt"), std::string::npos);
}

} // namespace
