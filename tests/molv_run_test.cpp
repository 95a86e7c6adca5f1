// The real extractor with an archive appended, run as a user would: what it
// prints, what it writes and its exit code.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "front/console.h"
#include "support/run_process.h"
#include "support/test_archive.h"
#include "support/test_stream.h"

namespace {

using namespace front;

using namespace testarchive;

const std::string banner = bannerText;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes molvBytes() {
    std::string s = readFile(MOLV_PATH);
    return Bytes(s.begin(), s.end());
}

Bytes aText() { return text("A.TXT holds bytes that its unpackedCrc does not describe.\n"); }
Bytes readmeText() {
    return text("Read me, read me, read me: the README of the example archive.\n");
}

// Flipping the lowest bit makes the recorded CRC of A.TXT differ from the true one whatever the
// data is. The stream itself is sound, so A.TXT unpacks to the right bytes and just its check
// fails, while README.TXT passes.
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
    // The program's path goes first as argument 0, and the run takes place in the temporary
    // directory, so relative destinations land there.
    Ran run(std::vector<std::string> args, const std::string& name = "sfx") {
        args.insert(args.begin(), dir / name);
        return runProcess(args, dir.path());
    }
    TempDir dir;
};

// The destination is upper-cased, so "games" creates GAMES. A file that fails its CRC is reported
// but stays on disk with its contents, and does not count in the exit code: two files are written
// and the code is 1.
TEST_F(MolvRun, ExampleRunWritesBelowTheDestinationAndCountsTheGoodFile) {
    writeFile(dir / "sfx", str(exampleEntries(molvBytes())), true);
    Ran r = run({"games"});
    EXPECT_EQ(r.out,
              banner + "GAMES\\DOCS\\A.TXT CRC File Error!\n\r" + "GAMES\\DOCS\\README.TXT\n\r");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(dir / "GAMES/DOCS/README.TXT"), str(readmeText()));
    EXPECT_EQ(readFile(dir / "GAMES/DOCS/A.TXT"), str(aText()));
}

// Names are looked up without regard to case, so DOCS\README.TXT replaces out/docs/readme.txt. The
// tree then holds that one file, which shows that no DOCS was made beside docs and that A.TXT was
// not selected. With -n the line printed is the bare file name, though the file still goes into
// its folder.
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

// The extractor runs without an archive behind it. The destination X must not appear, since no
// file is ever written to it.
TEST_F(MolvRun, WithoutAnArchiveOnlyTheBannerIsPrinted) {
    Ran r = runProcess({MOLV_PATH, "x"}, dir.path());
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(pathExists(dir / "X"));
}

// The tail would be 4 + 1 + 130 + 1 = 136 bytes. It is not cut to fit: the run ends before the
// banner, with a message on the error stream alone.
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
    // The 121-letter pattern fits but selects no file. The destination is created for a file about
    // to be written, not at the start.
    EXPECT_TRUE(pathExists(dir / "OUT") == false); // nothing matched: no directory
}

// PLAIN is found as the regular file "plain", so no directory can exist below it. Each file gets
// its own error line, and the first failure does not end the run.
TEST_F(MolvRun, PathThroughARegularFileCannotBeOpened) {
    place({{"", {{"A.TXT", stored(text("a"))}, {"B.TXT", stored(text("b"))}}}});
    writeFile(dir / "plain", "a regular file");
    Ran r = run({"plain\\sub"});
    EXPECT_EQ(r.out, banner + "PLAIN\\SUB\\A.TXT Open File Error!\n\r" +
                         "PLAIN\\SUB\\B.TXT Open File Error!\n\r");
    EXPECT_EQ(r.exitCode, 0);
}

// On Linux /dev/full can be opened, but writing to it fails for lack of space. This reaches the
// write error without filling a disk; FULL finds the device by the same lookup without regard to
// case.
TEST_F(MolvRun, FullDeviceFailsTheWrite) {
    if (!pathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    place({{"", {{"FULL", stored(text("more than nothing"))}}}});
    Ran r = run({"/dev", "-e"});
    EXPECT_EQ(r.out, banner + "/DEV\\FULL Write File Error!\n\r");
    EXPECT_EQ(r.exitCode, 0);
}

// SFX would be found as the running archive "sfx", from which OK.TXT has still to be read. Opening
// it for output is refused, and the run then goes on to the next file.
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

// Upper-casing turns '|' into a backslash, so "..|..|ROOT.TXT" becomes "..\..\ROOT.TXT" and climbs
// as the "..\" directory does. Both targets would lie in the temporary directory itself, so the
// whole of it is listed, not just dest. IN.TXT shows that the refusals leave the other files of
// the run alone.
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

// `true` ends without reading, so writing the messages may fail at any point. The exit code is
// that of `true`, the last command of the pipe; what counts is that B.TXT, the last file, is
// complete.
TEST_F(MolvRun, ReaderGoingAwayDoesNotStopTheExtraction) {
    place({{"", {{"A.TXT", stored(text("a"))}, {"B.TXT", stored(text("b"))}}}});
    Ran r = runProcess({"/bin/sh", "-c", "./sfx out | true"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(dir / "OUT/B.TXT"), "b");
}

// The multiplier scatters the line numbers (0, 919, 838, ...), so the text packs well without
// being one repeated line. At 300,000 bytes it is far longer than a 16-bit count can hold.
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

} // namespace
