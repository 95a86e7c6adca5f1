// Output paths and the directories made on the way, including stored names
// that would leave the destination and paths that do not fit.
#include <gtest/gtest.h>

#include <cstring>

#include "front/output_path.h"
#include "support/run_fixture.h"
#include "support/scripted_dos.h"

namespace {

using namespace front;

// A run into `destination` whose pending directory entry is `entry`, with
// `file` as the name behind it.
struct Fixture : RunFixture {
    // Offset of the file name, in the form appendFileName takes.
    uint16_t fileName;

    // The base receives the command tail and the two stored strings, whose offsets it keeps in at.
    // The reset drops directories recorded by an earlier case.
    Fixture(const std::string& destination, const std::string& entry, const std::string& file)
        : RunFixture(" " + destination, {entry, file}) {
        script::reset();
        // The tail begins with a space at position 1, so the destination word starts at 2.
        // Position 0 means that none was given.
        run.destinationWord = destination.empty() ? 0 : 2;
        run.pendingDirectory = at[0];
        fileName = at[1];
    }
    std::string path() const { return reinterpret_cast<const char*>(run.outputPath); }
    // The semicolon behind each name keeps a request for an empty name visible, as a lone ";".
    std::string made() const {
        std::string r;
        for (auto& d : script::dos().directoriesMade) r += d + ";";
        return r;
    }
};

struct PathCase {
    const char* destination;
    const char* entry;
    const char* path;
    const char* made;
};

class OutputPath : public testing::TestWithParam<PathCase> {};

TEST_P(OutputPath, BuildsThePathAndItsDirectories) {
    const PathCase& c = GetParam();
    Fixture f(c.destination, c.entry, "readme.txt");
    // The prefix has to be built first, since appendFileName writes the name at prefixEnd and the
    // last check reads it from there.
    buildOutputPrefix(f.run);
    EXPECT_EQ(appendFileName(f.run, f.fileName), pathUsable);
    EXPECT_EQ(f.path(), c.path);
    EXPECT_EQ(f.made(), c.made);
    EXPECT_STREQ(reinterpret_cast<char*>(f.run.outputPath + f.run.prefixEnd), "README.TXT");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputPath,
    testing::Values(PathCase{"", "", "README.TXT", ""},
                    PathCase{"", "SUB\\", "SUB\\README.TXT", "SUB;"},
                    PathCase{"", "A\\B\\", "A\\B\\README.TXT", "A;A\\B;"},
                    PathCase{"out", "", "OUT\\README.TXT", "OUT;"},
                    PathCase{"out", "SUB\\", "OUT\\SUB\\README.TXT", "OUT;OUT\\SUB;"},
                    PathCase{"OUT\\", "SUB\\", "OUT\\SUB\\README.TXT", "OUT;OUT\\SUB;"},
                    PathCase{"C:", "", "C:README.TXT", ""},
                    PathCase{"C:", "SUB\\", "C:SUB\\README.TXT", "C:SUB;"},
                    PathCase{"C:\\", "SUB\\", "C:\\SUB\\README.TXT", "C:;C:\\SUB;"},
                    PathCase{"c:\\out", "SUB\\", "C:\\OUT\\SUB\\README.TXT",
                             "C:;C:\\OUT;C:\\OUT\\SUB;"},
                    PathCase{"\\", "SUB\\", "\\SUB\\README.TXT", ";\\SUB;"},
                    PathCase{"\\", "", "\\README.TXT", ";"},
                    PathCase{"..\\up", "", "..\\UP\\README.TXT", "..;..\\UP;"},
                    PathCase{"new/deeper/dest", "SUB\\", "NEW/DEEPER/DEST\\SUB\\README.TXT",
                             "NEW;NEW/DEEPER;NEW/DEEPER/DEST;NEW/DEEPER/DEST\\SUB;"}));

struct RefusedCase {
    const char* entry;
    const char* file;
    // If false, the entry itself is at fault and no directory may be made, not even the
    // destination. If true, the directories are not checked.
    bool prefixMakesDirectories;
};

class StoredPartLeavingTheDestination : public testing::TestWithParam<RefusedCase> {};

TEST_P(StoredPartLeavingTheDestination, IsRefused) {
    const RefusedCase& c = GetParam();
    Fixture f("out", c.entry, c.file);
    buildOutputPrefix(f.run);
    // A fault found in the entry also surfaces here, as the result for each file name appended to
    // it.
    EXPECT_EQ(appendFileName(f.run, f.fileName), pathRefused) << c.entry << c.file;
    if (!c.prefixMakesDirectories) EXPECT_EQ(f.made(), "");
}

// Refused are the components . and .., empty components, a leading or trailing backslash, a colon
// and a forward slash. A bar counts as a separator. In the case of .. followed by \A the climb
// appears only when both parts are joined.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPartLeavingTheDestination,
    testing::Values(RefusedCase{"..\\", "A.TXT", false},
                    RefusedCase{"SUB\\..\\..\\", "A.TXT", false},
                    RefusedCase{"\\ETC\\", "A.TXT", false}, RefusedCase{"SUB\\\\", "A.TXT", false},
                    RefusedCase{".\\", "A.TXT", false}, RefusedCase{"..|", "A.TXT", false},
                    RefusedCase{"C:\\", "A.TXT", false}, RefusedCase{"A/B\\", "A.TXT", false},
                    RefusedCase{"", "..", true}, RefusedCase{"", ".", true},
                    RefusedCase{"", "..|PASSWD", true}, RefusedCase{"SUB\\", "..\\A", true},
                    RefusedCase{"", "C:A", true}, RefusedCase{"", "A/B", true},
                    RefusedCase{"..", "\\A", true}, RefusedCase{"SUB\\", "A\\", true}));

// Only a component that is exactly . or .. is refused; ...X and ..A merely begin with dots.
TEST(OutputPath, DotsInsideNamesAreFine) {
    Fixture f("out", "V1.2\\...X\\", "..A");
    buildOutputPrefix(f.run);
    EXPECT_EQ(appendFileName(f.run, f.fileName), pathUsable);
}

// 70 for the destination, 1 backslash and 8 for the name make 79, the longest path accepted.
TEST(OutputPath, PathOfExactly79CharactersFits) {
    std::string dest(70, 'd');
    Fixture f(dest, "", "12345678");
    buildOutputPrefix(f.run);
    EXPECT_EQ(appendFileName(f.run, f.fileName), pathUsable);
    EXPECT_EQ(f.path().size(), 79u);
}

struct LongCase {
    const char* what;
    // Lengths in characters. The entry length includes its closing backslash, and 0 means the root
    // entry.
    size_t destination, entry, file;
    bool makesDirectories;
};

class PathTooLong : public testing::TestWithParam<LongCase> {};

TEST_P(PathTooLong, IsNeverTruncatedNorOverrun) {
    const LongCase& c = GetParam();
    Fixture f(std::string(c.destination, 'd'), c.entry ? std::string(c.entry - 1, 'e') + "\\" : "",
              std::string(c.file, 'f'));
    // The fill contains no zero byte, so the search at the end succeeds only if the path code put
    // a terminator inside the buffer.
    std::memset(f.run.outputPath, 0xEE, sizeof f.run.outputPath);
    buildOutputPrefix(f.run);
    EXPECT_EQ(appendFileName(f.run, f.fileName), pathTooLong);
    EXPECT_EQ(f.made().empty(), !c.makesDirectories);
    EXPECT_NE(std::memchr(f.run.outputPath, 0, sizeof f.run.outputPath), nullptr);
}

// In the first case 70 + 1 + 9 = 80 is one too many, but the prefix of 71 fits and its directory
// is made. In the second the prefix alone takes 70 + 1 + 8 = 79, leaving no room for any name, so
// nothing is made.
INSTANTIATE_TEST_SUITE_P(Cases, PathTooLong,
                         testing::Values(LongCase{"FileNameOneTooMany", 70, 0, 9, true},
                                         LongCase{"PrefixLeavesNoRoom", 70, 8, 1, false},
                                         LongCase{"DestinationAlone", 100, 0, 1, false},
                                         LongCase{"DestinationFillsEverything", 79, 0, 1, false},
                                         LongCase{"StoredNameHuge", 10, 5000, 1, false}),
                         [](const auto& i) { return std::string(i.param.what); });

} // namespace
