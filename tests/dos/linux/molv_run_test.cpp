// The real extractor with an archive appended, run as a user would: what it
// prints, what it writes and its exit code.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "front/console.h"
#include "support/run_process.h"
#include "support/test_archive.h"
#include "support/test_files.h"
#include "support/test_stream.h"

namespace {

using namespace front;

using namespace testarchive;

const std::string banner = bannerText;

Bytes molvBytes() { return readBytes(MOLV_PATH); }

Bytes aText() { return text("A.TXT holds bytes that its unpackedCrc does not describe.\n"); }
Bytes readmeText() {
    return text("Read me, read me, read me: the README of the example archive.\n");
}

Bytes exampleEntries(const Bytes& stub) {
    Method2 bad;
    bad.data = aText();
    bad.stream = teststream::encode(bad.data);
    bad.unpackedCrc = crc16(bad.data) ^ 1;
    return archive(
        stub,
        {{"", {}}, {"DOCS\\", {{"A.TXT", method2(bad)}, {"README.TXT", packed(readmeText())}}}});
}

class MolvRun : public testing::Test {
  protected:
    // Places a self-extracting file `name` in the temporary directory.
    void place(const std::vector<Entry>& entries, const std::string& name = "sfx") {
        writeFile(dir / name, str(archive(molvBytes(), entries)), true);
    }
    Ran run(std::vector<std::string> args, const std::string& name = "sfx") {
        args.insert(args.begin(), dir / name);
        return runProcess(args, dir.path());
    }
    TempDir dir;
};

TEST_F(MolvRun, ExampleRunWritesBelowTheDestinationAndCountsTheGoodFile) {
    writeFile(dir / "sfx", str(exampleEntries(molvBytes())), true);
    Ran r = run({"games"});
    EXPECT_EQ(r.out,
              banner + "GAMES\\DOCS\\A.TXT CRC File Error!\n\r" + "GAMES\\DOCS\\README.TXT\n\r");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(dir / "GAMES/DOCS/README.TXT"), str(readmeText()));
    EXPECT_EQ(readFile(dir / "GAMES/DOCS/A.TXT"), str(aText()));
}

TEST_F(MolvRun, ExistingLowerCaseFoldersAreUsed) {
    writeFile(dir / "sfx", str(exampleEntries(molvBytes())), true);
    mkdir((dir / "out").c_str(), 0755);
    mkdir((dir / "out/docs").c_str(), 0755);
    writeFile(dir / "out/docs/readme.txt", "old contents that must be overwritten");
    Ran r = run({dir.path() + "/out", "docs\\readme.*", "-n"});
    EXPECT_EQ(r.out, banner + "README.TXT\n\r");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(listTree(dir / "out"),
              std::vector<std::string>{"docs/readme.txt=" + std::to_string(readmeText().size())});
}

TEST_F(MolvRun, WithoutAnArchiveOnlyTheBannerIsPrinted) {
    Ran r = runProcess({MOLV_PATH, "x"}, dir.path());
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(pathExists(dir / "X"));
}

// A request for help or for the version writes nothing, wherever the word
// stands, even with a command line DOS could not take; a word merely like
// them keeps the meaning every other word has.
TEST_F(MolvRun, HelpAndVersionAnswerAndWriteNothing) {
    place({{"", {{"A.TXT", stored(text("a"))}}}});
    struct Case {
        std::vector<std::string> words;
        std::string says;
    } cases[] = {
        {{"--help"}, "usage: "},
        {{"out", "--help"}, "usage: "},
        {{"out", "*.*", "-r", "--help", "-s"}, "usage: "},
        {{"--version"}, "molv " KORVAL_VERSION " ("},
        {{"out", "--version", "--help"}, "molv " KORVAL_VERSION " ("},
        {{std::string(130, 'x'), "--help"}, "usage: "},
    };
    for (const Case& c : cases) {
        Ran r = run(c.words);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(
            listTree(dir.path()),
            (std::vector<std::string>{"sfx=" + std::to_string(readFile(dir / "sfx").size())}));
    }
    Ran help = run({"--help"});
    for (const char* part :
         {"DESTINATION", "PATTERN", "-c", "-e", "-l", "-n", "-r", "-s", "exit code", "korval x"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // Only the whole words: "--s" is an option word whose letter is '-'.
    Ran s = run({"out", "--s"});
    EXPECT_EQ(s.out, banner + "OUT\\A.TXT\n\r");
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_EQ(readFile(dir / "OUT/A.TXT"), "a");
}

TEST_F(MolvRun, CommandLineLongerThanDosAllowsIsRefusedWhole) {
    place({{"", {{"A.TXT", stored(text("a"))}}}});
    Ran r = run({"out", std::string(130, 'x')});
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("127"), std::string::npos);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1); // one line
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(pathExists(dir / "OUT"));
}

TEST_F(MolvRun, CommandLineOfExactly127BytesIsTaken) {
    place({{"", {{"A.TXT", stored(text("a"))}}}});
    // " out" and " " plus the name and the CR: 4 + 1 + 121 + 1 = 127.
    Ran r = run({"out", std::string(121, 'y')});
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(pathExists(dir / "OUT") == false); // nothing matched: no directory
}

TEST_F(MolvRun, PathThroughARegularFileCannotBeOpened) {
    place({{"", {{"A.TXT", stored(text("a"))}, {"B.TXT", stored(text("b"))}}}});
    writeFile(dir / "plain", "a regular file");
    Ran r = run({"plain\\sub"});
    EXPECT_EQ(r.out, banner + "PLAIN\\SUB\\A.TXT Open File Error!\n\r" +
                         "PLAIN\\SUB\\B.TXT Open File Error!\n\r");
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(MolvRun, FullDiskFailsTheWrite) {
    place({{"", {{"FULL", stored(text("more than ten bytes"))}, {"NEXT", stored(text("n"))}}}});
    std::vector<std::string> args = {dir / "sfx", "out", "-e"};
    Ran r = runProcess(args, dir.path(), 10);
    EXPECT_EQ(r.out, banner + "OUT\\FULL Write File Error!\n\r");
    EXPECT_EQ(r.exitCode, 0);
    // The failed file stays as far as it came.
    EXPECT_EQ(readFile(dir / "OUT/FULL"), "more than ");
}

TEST_F(MolvRun, ArchiveIsNeverOverwrittenByItsOwnContents) {
    place({{"",
            {{
                 "SFX",
                 stored(text("would destroy the archive")),
             },
             {"OK.TXT", stored(text("ok"))}}}});
    std::string before = readFile(dir / "sfx");
    Ran r = run({});
    EXPECT_EQ(r.out, banner + "SFX Open File Error!\n\r" + "OK.TXT\n\r");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(dir / "sfx"), before);
}

TEST_F(MolvRun, StoredNamesCannotLeaveTheDestination) {
    place({{"..\\", {{"ESCAPE.TXT", stored(text("e"))}}},
           {"SUB\\", {{"..|..|ROOT.TXT", stored(text("r"))}, {"IN.TXT", stored(text("i"))}}}});
    mkdir((dir / "dest").c_str(), 0755);
    Ran r = run({"dest"});
    EXPECT_EQ(r.out, banner + "DEST\\..\\ESCAPE.TXT Open File Error!\n\r" +
                         "DEST\\SUB\\..\\..\\ROOT.TXT Open File Error!\n\r" +
                         "DEST\\SUB\\IN.TXT\n\r");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(listTree(dir.path()),
              (std::vector<std::string>{"dest/SUB/IN.TXT=1",
                                        "sfx=" + std::to_string(readFile(dir / "sfx").size())}));
}

TEST_F(MolvRun, ReaderGoingAwayDoesNotStopTheExtraction) {
    place({{"", {{"A.TXT", stored(text("a"))}, {"B.TXT", stored(text("b"))}}}});
    Ran r = runProcess({"/bin/sh", "-c", "./sfx out | true"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(dir / "OUT/B.TXT"), "b");
}

TEST_F(MolvRun, LargeFileRoundTripsThroughRefillsAndFlushes) {
    Bytes data;
    for (int i = 0; data.size() < 300000; i++) {
        std::string line = "line " + std::to_string(i * 7919 % 1000) + " of the large file\n";
        data.insert(data.end(), line.begin(), line.end());
    }
    place({{"BIG\\", {{"DATA.TXT", packed(data)}}}});
    Ran r = run({"-s"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(dir / "BIG/DATA.TXT"), str(data));
}

// A stored name whose bytes the upper-casing turns into a C1 control (0xBB
// into 0x9B, CSI): molv prints its bytes as DOS would; korval x shows them
// escaped, in its report and in the cause it gives, and still clears its
// wider line under -l.
TEST_F(MolvRun, KorvalXShowsWhatATerminalWouldObeyEscaped) {
    place({{"",
            {{"\xbb"
              "2J.TXT",
              stored(text("x"))},
             {"Z.TXT", stored(text("z"))}}}});
    Ran molv = run({"out"});
    EXPECT_EQ(molv.out, banner +
                            "OUT\\\x9b"
                            "2J.TXT\n\r" +
                            "OUT\\Z.TXT\n\r");
    mkdir((dir / "k").c_str(), 0755);
    ASSERT_EQ(mkfifo((dir / "k/\x9b"
                            "2J.TXT")
                         .c_str(),
                     0644),
              0);
    Ran k = runProcess({"/usr/bin/timeout", "10", KORVAL_PATH, "x", dir / "sfx", "k"}, dir.path());
    // Its paths as this host names the files, the escape's backslash apart.
    EXPECT_EQ(k.out, "k/\\x9b2J.TXT Open File Error!\n\rk/Z.TXT\n\r");
    EXPECT_EQ(k.err.rfind("korval: k/\\x9b2J.TXT: is not a regular file\n", 0), 0u) << k.err;
    Ran oneLine = runProcess({KORVAL_PATH, "x", dir / "sfx", "l", "-l"}, dir.path());
    // Nine characters as the extractor counts them, twelve as shown.
    EXPECT_EQ(oneLine.out, "L/\\x9b2J.TXT\r" + std::string(12, ' ') + "\rL/Z.TXT");
    EXPECT_EQ(readFile(dir / "L/\x9b"
                             "2J.TXT"),
              "x");
}

// More directories than the run keeps open, each visited again by a second
// pass, under a limit on open files that one descriptor each would exceed.
TEST_F(MolvRun, ManyDirectoriesAreAllReachedWithFewFilesOpen) {
    std::vector<Entry> entries;
    for (int i = 0; i < 70; i++) {
        std::string d = "D" + std::to_string(i) + "\\";
        for (const std::string& dir : {d, d + "SUB\\"})
            entries.push_back({dir, {{"F.A", stored(text("a"))}, {"F.B", stored(text("b"))}}});
    }
    place(entries);
    Ran r =
        runProcess({"/bin/sh", "-c", "ulimit -n 80 && exec ./sfx out *.a *.b -r -s"}, dir.path());
    EXPECT_EQ(r.exitCode, 280 % 256);
    EXPECT_EQ(listTree(dir / "OUT").size(), 280u);
    EXPECT_EQ(readFile(dir / "OUT/D69/SUB/F.B"), "b");
}

// Where a run writes: directory levels at both separators, and existing
// names that answer to the upper-cased ones, in the destination and below
// it ("café" upper-cases to "CAF\xA3\x89").
struct LevelCase {
    std::string name;
    std::vector<std::string> existing; // directories there before the run
    std::string destination;
    std::vector<std::string> written; // every file afterwards, the archive left out
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class Levels : public testing::TestWithParam<LevelCase> {};

TEST_P(Levels, AreFoundOrMade) {
    const LevelCase& c = GetParam();
    TempDir t;
    writeFile(t / "sfx",
              str(archive(molvBytes(), {{"", {{"A.TXT", stored(text("a"))}}},
                                        {"caf\xc3\xa9\\", {{"B.TXT", stored(text("b"))}}}})),
              true);
    for (const auto& d : c.existing) ASSERT_EQ(mkdir((t / d).c_str(), 0755), 0) << d;
    Ran r = runProcess({t / "sfx", c.destination, "-s"}, t.path());
    EXPECT_EQ(r.exitCode, 2);
    std::vector<std::string> files = listTree(t.path());
    std::erase_if(files, [](const std::string& f) { return f.rfind("sfx=", 0) == 0; });
    EXPECT_EQ(files, c.written);
}

const std::string cafe = "caf\xc3\xa9", upperCafe = "CAF\xA3\x89";

INSTANTIATE_TEST_SUITE_P(
    Cases, Levels,
    testing::Values(
        LevelCase{"Slashes",
                  {},
                  "new/deeper/dest",
                  {"NEW/DEEPER/DEST/A.TXT=1", "NEW/DEEPER/DEST/" + upperCafe + "/B.TXT=1"}},
        LevelCase{"MixedSeparators",
                  {},
                  "new\\deeper/dest",
                  {"NEW/DEEPER/DEST/A.TXT=1", "NEW/DEEPER/DEST/" + upperCafe + "/B.TXT=1"}},
        LevelCase{"ExistingLevelInLowerCase",
                  {"new"},
                  "new/deeper",
                  {"new/DEEPER/A.TXT=1", "new/DEEPER/" + upperCafe + "/B.TXT=1"}},
        LevelCase{"ExistingNamesAnswerToTheirUpperCase",
                  {cafe, cafe + "/" + cafe},
                  cafe,
                  {cafe + "/A.TXT=1", cafe + "/" + cafe + "/B.TXT=1"}},
        LevelCase{"NewNamesAreUpperCased",
                  {},
                  cafe,
                  {upperCafe + "/A.TXT=1", upperCafe + "/" + upperCafe + "/B.TXT=1"}},
        LevelCase{"ExactMatchFirst",
                  {cafe, upperCafe, upperCafe + "/" + cafe, upperCafe + "/" + upperCafe},
                  cafe,
                  {upperCafe + "/A.TXT=1", upperCafe + "/" + upperCafe + "/B.TXT=1"}}),
    [](const auto& info) { return info.param.name; });

} // namespace
