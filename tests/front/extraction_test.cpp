// Whole runs against the scripted DOS services: the passes, the report
// lines byte for byte, the options and the exit code.
#include <gtest/gtest.h>

#include "front/console.h"
#include "support/scripted_dos.h"
#include "support/test_archive.h"
#include "support/test_stream.h"

namespace {

using namespace front;

using namespace testarchive;

// Each expected console text of a run without -s begins with this.
const std::string banner = bannerText;
// The name under which the scripted DOS holds the program file whose archive is extracted.
const std::string own = "C:\\PROG.EXE";

Bytes aText() {
    return text("The bytes of A.TXT, which its header's unpackedCrc does not describe.\n");
}
Bytes readmeText() { return text("README: read me, read me, read me, then read me again.\n"); }

// The stream itself is intact and only the recorded checksum is off. The XOR flips two bits, so
// the value differs whatever the data is, and the output is complete although an error is
// reported.
Bytes packedWithWrongCrc(const Bytes& data) {
    Method2 m;
    m.data = data;
    m.stream = teststream::encode(data);
    m.unpackedCrc = crc16(data) ^ 0x0101;
    return method2(m);
}

// The example archive: a root entry without files, and DOCS\ with A.TXT
// (its unpackedCrc wrong) and README.TXT, both method 2.
Bytes exampleArchive(bool aIsGood = false) {
    Bytes a = aIsGood ? packed(aText()) : packedWithWrongCrc(aText());
    // 2,000 bytes stand before the archive and its header and directory take 46, which puts the
    // data of A.TXT at 2,046, the offset in the expected seek.
    return archive(Bytes(2000, 0x90),
                   {{"", {}}, {"DOCS\\", {{"A.TXT", a}, {"README.TXT", packed(readmeText())}}}});
}

class Run : public testing::Test {
  protected:
    void SetUp() override { script::reset(); }
    // Returns the exit code. It does not reset the scripted DOS, so a fault set beforehand stays
    // in force, and a test that runs twice has to reset in between.
    int run(const std::string& tail, const Bytes& program) {
        script::setCommandTail(tail);
        script::dos().files[own] = program;
        RunState state{};
        return script::runExtractor(state);
    }
    const std::string& console() { return script::dos().console; }
    // Looking up a missing name adds an empty file to the map. Use exists to ask whether a file
    // was written.
    script::Bytes& file(const std::string& name) { return script::dos().files[name]; }
    bool exists(const std::string& name) { return script::dos().files.count(name) != 0; }
};

TEST_F(Run, ExampleRun) {
    // The exit code counts the files extracted without error, here README.TXT alone.
    EXPECT_EQ(run(" C:\\GAMES", exampleArchive()), 1);
    EXPECT_EQ(console(), banner + "C:\\GAMES\\DOCS\\A.TXT CRC File Error!\n\r" +
                             "C:\\GAMES\\DOCS\\README.TXT\n\r");
    EXPECT_EQ(file("C:\\GAMES\\DOCS\\A.TXT"), aText()); // complete on disk all the same
    EXPECT_EQ(file("C:\\GAMES\\DOCS\\README.TXT"), readmeText());
    // A directory is requested for the part of the path before each backslash, which is why the
    // bare drive comes first.
    std::vector<std::string> made = {"C:", "C:\\GAMES", "C:\\GAMES\\DOCS"};
    EXPECT_EQ(script::dos().directoriesMade, made);
}

TEST_F(Run, ExampleSystemCallsForOneFileComeInOrder) {
    run(" C:\\GAMES", exampleArchive());
    std::vector<std::string> calls = script::dos().calls;
    // The first six calls come before the turn of A.TXT and are skipped; the next six are
    // compared.
    std::vector<std::string> firstFile(calls.begin() + 6, calls.begin() + 12);
    // The seek comes before the directories, and the output file is created before any of its data
    // is read.
    std::vector<std::string> expect = {"seek 0 2046",
                                       "mkdir C:",
                                       "mkdir C:\\GAMES",
                                       "mkdir C:\\GAMES\\DOCS",
                                       "create C:\\GAMES\\DOCS\\A.TXT",
                                       "read 8"};
    EXPECT_EQ(firstFile, expect);
    // The prefix stands for the second file: no more directories.
    auto second = std::find(calls.begin(), calls.end(), "create C:\\GAMES\\DOCS\\README.TXT");
    // The next line looks at the call before this one, so the search must have succeeded.
    ASSERT_NE(second, calls.end());
    // The data of the two files lies back to back. A seek directly before the create also proves
    // that no mkdir came between them.
    EXPECT_EQ(*(second - 1), "seek 0 " + std::to_string(2046 + packedWithWrongCrc(aText()).size()));
    EXPECT_EQ(calls.back(), "close");
}

struct Variant {
    const char* what;
    const char* tail;
    bool aIsGood;
    std::string console;
    int exitCode;
};

// Run already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ExampleVariant : public Run, public testing::WithParamInterface<Variant> {};

TEST_P(ExampleVariant, PrintsAndCountsAsDescribed) {
    EXPECT_EQ(run(GetParam().tail, exampleArchive(GetParam().aIsGood)), GetParam().exitCode);
    EXPECT_EQ(console(), GetParam().console);
}

// With -l a good report stays on the line until the next one erases it: C:\GAMES\DOCS\A.TXT has 19
// characters, hence 19 spaces. An error report ends its line, so nothing is left to erase after
// it. With -e the first file fails and the count stays 0. With -c the data is copied as it is
// stored, so the wrong checksum goes unnoticed and both files count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExampleVariant,
    testing::Values(
        Variant{"NamesOnly", " C:\\GAMES -n", false,
                banner + "A.TXT CRC File Error!\n\rREADME.TXT\n\r", 1},
        Variant{"OneLineAfterAnError", " C:\\GAMES -l", false,
                banner + "C:\\GAMES\\DOCS\\A.TXT CRC File Error!\n\rC:\\GAMES\\DOCS\\README.TXT",
                1},
        Variant{"OneLineClearsTheLastReport", " C:\\GAMES -l", true,
                banner + "C:\\GAMES\\DOCS\\A.TXT" + "\r" + std::string(19, ' ') + "\r" +
                    "C:\\GAMES\\DOCS\\README.TXT",
                2},
        Variant{"StopOnError", " C:\\GAMES -e", false,
                banner + "C:\\GAMES\\DOCS\\A.TXT CRC File Error!\n\r", 0},
        Variant{"Silent", " C:\\GAMES -s", false, "", 1},
        Variant{"CopyPacked", " C:\\GAMES -c", false,
                banner + "C:\\GAMES\\DOCS\\A.TXT\n\rC:\\GAMES\\DOCS\\README.TXT\n\r", 2}),
    [](const auto& i) { return std::string(i.param.what); });

TEST_F(Run, StopOnErrorLeavesTheRestUnwritten) {
    run(" C:\\GAMES -e", exampleArchive());
    EXPECT_FALSE(exists("C:\\GAMES\\DOCS\\README.TXT"));
}

TEST_F(Run, SilentWritesTheSameFiles) {
    run(" C:\\GAMES -s", exampleArchive());
    EXPECT_EQ(file("C:\\GAMES\\DOCS\\README.TXT"), readmeText());
}

TEST_F(Run, CopyPackedWritesTheStoredForm) {
    run(" C:\\GAMES -c", exampleArchive());
    // The copy holds the whole stored entry, its header included, and not just the packed stream.
    EXPECT_EQ(file("C:\\GAMES\\DOCS\\A.TXT"), packedWithWrongCrc(aText()));
}

// Builds n one-byte files, F0, F1 and so on, in the root entry.
Bytes manyFiles(int n) {
    std::vector<File> files;
    for (int i = 0; i < n; i++) files.push_back({"F" + std::to_string(i), stored(text("x"))});
    return archive(Bytes(10, 0), {{"", files}});
}

// The exit code is the low byte of the count: 256 files give 0, the same as no file at all, and
// 257 give 1.
TEST_F(Run, ExitCodeCountsModulo256) {
    EXPECT_EQ(run(" -s", manyFiles(256)), 0);
    script::reset();
    EXPECT_EQ(run(" -s", manyFiles(257)), 1);
}

TEST_F(Run, TwoPatternsMatchingOneFileExtractItTwice) {
    Bytes a =
        archive(Bytes(10, 0), {{"", {{"A.TXT", stored(text("a"))}, {"B.DOC", stored(text("b"))}}}});
    EXPECT_EQ(run(" OUT A.* *.TXT", a), 2);
    EXPECT_EQ(console(), banner + "OUT\\A.TXT\n\rOUT\\A.TXT\n\r");
    std::vector<std::string> made = {"OUT", "OUT"}; // each pass builds its prefix anew
    EXPECT_EQ(script::dos().directoriesMade, made);
}

// Files come in the order of the patterns, not of the directory, and lower case patterns match.
// The -n stands behind b.doc and still shapes its report, because options hold for the whole run.
TEST_F(Run, PatternsTakeTurnsWithOptionsBetween) {
    Bytes a =
        archive(Bytes(10, 0), {{"", {{"A.TXT", stored(text("a"))}, {"B.DOC", stored(text("b"))}}},
                               {"SUB\\", {{"C.TXT", stored(text("c"))}}}});
    EXPECT_EQ(run(" OUT b.doc -n *.txt -r", a), 3);
    EXPECT_EQ(console(), banner + "B.DOC\n\rA.TXT\n\rC.TXT\n\r");
}

TEST_F(Run, NoPatternMeansOnePassOverEverything) {
    Bytes a = archive(Bytes(10, 0), {{"", {{"A.TXT", stored(text("a"))}}},
                                     {"SUB\\", {{"C.TXT", stored(text("c"))}}}});
    EXPECT_EQ(run(" OUT", a), 2);
    EXPECT_EQ(console(), banner + "OUT\\A.TXT\n\rOUT\\SUB\\C.TXT\n\r");
}

// A directory is made only once a file in its entry matches: C.DOC does not, so OUT\SUB is never
// requested.
TEST_F(Run, SelectedEntryWithoutMatchingFileMakesNoDirectory) {
    Bytes a = archive(Bytes(10, 0), {{"", {}},
                                     {"SUB\\", {{"C.DOC", stored(text("c"))}}},
                                     {"TWO\\", {{"D.TXT", stored(text("d"))}}}});
    EXPECT_EQ(run(" OUT *.TXT -r", a), 1);
    std::vector<std::string> made = {"OUT", "OUT\\TWO"};
    EXPECT_EQ(script::dos().directoriesMade, made);
}

// Byte 3 of an entry's header holds the method. The rest of the entry stays as it was built.
Bytes withMethod(Bytes entry, uint8_t method) {
    entry[3] = method;
    return entry;
}

TEST_F(Run, FailuresAreReportedAndThePassGoesOn) {
    Bytes a = archive(Bytes(10, 0), {{"",
                                      {{"BAD?.TXT", stored(text("x"))}, // create refused
                                       {"NOTPACK", withMethod(stored(text("y")), 1)},
                                       {"OK.TXT", stored(text("fine"))}}}});
    // Only OK.TXT counts. Stored data marked as method 1 is reported with the CRC word, not with
    // one of its own.
    EXPECT_EQ(run(" OUT", a), 1);
    EXPECT_EQ(console(), banner + "OUT\\BAD?.TXT Open File Error!\n\r" +
                             "OUT\\NOTPACK CRC File Error!\n\r" + "OUT\\OK.TXT\n\r");
}

TEST_F(Run, ReadFailureIsReportedAsRead) {
    // The last file's data runs past the end of the program file.
    Bytes a = archive(Bytes(10, 0), {{"", {{"A.TXT", stored(text("a"))}}}});
    // The sum is 10 bytes before the archive, 8 of header, 2 of nextOffset, 1 for the empty
    // dirName, 6 for A.TXT with its zero, 4 of dataOffset and 1 closing zero. The entry thus
    // starts at 32, and its byte 7 is at 39. It now claims 80 bytes where one is left.
    a[10 + 8 + 2 + 1 + 6 + 4 + 1 + 7] = 0x50; // A.TXT's unpackedSize: 0x50 bytes
    EXPECT_EQ(run(" OUT", a), 0);
    EXPECT_EQ(console(), banner + "OUT\\A.TXT Read File Error!\n\r");
}

TEST_F(Run, WriteFailureIsReportedAsWrite) {
    // The first write of the run fails, which is the one for A.TXT. Later writes succeed, so B.TXT
    // is extracted and counted.
    script::dos().writeFault = {1, true, 0};
    Bytes a =
        archive(Bytes(10, 0), {{"", {{"A.TXT", stored(text("a"))}, {"B.TXT", stored(text("b"))}}}});
    EXPECT_EQ(run(" OUT", a), 1);
    EXPECT_EQ(console(), banner + "OUT\\A.TXT Write File Error!\n\r" + "OUT\\B.TXT\n\r");
}

TEST_F(Run, StoredNameLeavingTheDestinationIsRefused) {
    Bytes a = archive(Bytes(10, 0),
                      {{"..\\", {{"EVIL.TXT", stored(text("e"))}}},
                       {"", {{"..|SYS.INI", stored(text("s"))}, {"OK.TXT", stored(text("k"))}}}});
    EXPECT_EQ(run(" OUT -n", a), 1);
    EXPECT_EQ(console(), banner + "EVIL.TXT Open File Error!\n\r" +
                             "..\\SYS.INI Open File Error!\n\r" + "OK.TXT\n\r");
    std::vector<std::string> made = {"OUT"};
    EXPECT_EQ(script::dos().directoriesMade, made);
    EXPECT_EQ(script::dos().files.size(), 2u); // the program and OK.TXT
}

// The path would take 20 + 1 + 60 + 1 + 8 = 90 characters, more than the 79 that fit. The report
// still shows all of it, and not even the destination directory is made.
TEST_F(Run, PathTooLongIsReportedWholeAndNotCreated) {
    std::string longDir(60, 'd');
    Bytes a = archive(Bytes(10, 0), {{longDir + "\\", {{"NAME.TXT", stored(text("n"))}}}});
    std::string dest(20, 'o');
    EXPECT_EQ(run(" " + dest, a), 0);
    std::string upper(20, 'O');
    EXPECT_EQ(console(),
              banner + upper + "\\" + std::string(60, 'D') + "\\NAME.TXT Open File Error!\n\r");
    EXPECT_TRUE(script::dos().directoriesMade.empty());
}

} // namespace
