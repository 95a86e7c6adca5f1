// korval as scripts use it: archives through pipes, the listing in JSON, a
// line per file from the test, files' bytes to standard output, and exit
// codes that tell a SPEC matching nothing and a file kept as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "format/packed_header.h"
#include "json_value.h"
#include "pack/archive_reader.h"
#include "pack/pack_test_support.h"
#include "pack/run_program.h"
#include "pack/storable_names.h"
#include "support/test_archive.h"

namespace {

using namespace packtest;

void makeTree(const TempDir& t) {
    t.write("src/readme.txt", prose(5000, 1));
    t.write("src/zeros.bin", Bytes(100000, 0));
    t.write("src/docs/guide.txt", prose(70000, 2));
    t.write("src/docs/a.txt", text("a\n"));
    t.write("src/docs/old/notes.txt", prose(300, 3));
}

struct PipeCase {
    const char* what;
    std::vector<std::string> args; // reading the archive from standard input
    const char* out;               // a part of standard output
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.what; }

class Pipe : public testing::TestWithParam<PipeCase> {};

// korval a - writes the archive to standard output; each reader takes it
// from a pipe, which it cannot seek.
TEST_P(Pipe, ReadsTheArchiveThatKorvalAWroteToIt) {
    TempDir t;
    makeTree(t);
    ProgramRun a = korval({"a", "-q", "-", t / "src"});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ProgramRun r = korval(GetParam().args, t.path(), a.out);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, GetParam().out)) << r.out;
    EXPECT_EQ(filesBelow(t / "src").size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Pipe,
    testing::Values(PipeCase{"test", {"t", "-"}, "standard input: 5 files OK"},
                    PipeCase{"list", {"l", "-"}, "DOCS\\OLD\\NOTES.TXT"},
                    // A pipe by its name, as /dev/stdin or a shell's <(...).
                    PipeCase{"test_by_name", {"t", "/dev/stdin"}, "/dev/stdin: 5 files OK"},
                    PipeCase{"extract", {"x", "-", "out"}, "OUT/DOCS/A.TXT"},
                    PipeCase{"extract_to_output", {"x", "-p", "-", "docs\\a.txt"}, "a\n"},
                    PipeCase{
                        "restub", {"restub", "-", "--linux", "again.sfx"}, "again.sfx: 5 files"}),
    [](const testing::TestParamInfo<PipeCase>& i) { return i.param.what; });

TEST(Korval, PipesThroughTheShell) {
    TempDir t;
    makeTree(t);
    std::string k = korvalWord();
    ProgramRun r = runProgram("/bin/bash",
                              {"-c", "set -o pipefail; " + k + " a - src | " + k + " t - && " + k +
                                         " a -q x.sfx src && " + k + " l - <x.sfx | tail -n 1"},
                              t.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "standard input: 5 files OK\n")) << r.out;
    EXPECT_TRUE(has(r.out, "5 files\n")) << r.out;
    EXPECT_TRUE(has(r.err, "standard output: 5 files")) << r.err;
}

// Standard output sent to a file among the inputs: that file is the archive
// being written, and is no more packed than one named.
TEST(Korval, LeavesOutTheFileItsOutputGoesTo) {
    TempDir t;
    makeTree(t);
    std::string k = korvalWord();
    ProgramRun r = runProgram("/bin/bash", {"-c", k + " a -q - src >src/docs/x.sfx"}, t.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    pack::Archive a(t / "src/docs/x.sfx");
    std::vector<std::string> paths;
    for (const pack::ArchivedFile& f : a.files()) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"README.TXT", "ZEROS.BIN", "DOCS\\A.TXT",
                                               "DOCS\\GUIDE.TXT", "DOCS\\OLD\\NOTES.TXT"}));
}

// A pipe is copied aside before it is read, as an archive is read from its
// end: one longer than any archive stops the copy with a word instead of
// filling the disk. The zeros take no room in the copy.
TEST(Korval, StandardInputLargerThanAnyArchiveIsRefused) {
    TempDir t;
    std::filesystem::create_directory(t / "tmp");
    std::string k = korvalWord();
    ProgramRun r = runProgram(
        "/bin/bash",
        {"-c", "head -c 4400000000 /dev/zero | TMPDIR=tmp " + k + " l -; echo \" $?\" >&2"},
        t.path());
    EXPECT_EQ(r.err, "korval: standard input is larger than any archive\n 1\n");
    EXPECT_EQ(filesBelow(t / "tmp"), std::vector<std::string>{});
}

struct LostOutputCase {
    const char* what;
    std::string words;    // behind korval, in the shell
    const char* redirect; // of standard output
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.what; }

class LostOutput : public testing::TestWithParam<LostOutputCase> {};

// What korval has to say on standard output is all there or it fails: a
// script must not take an empty listing for an empty archive.
TEST_P(LostOutput, FailsTheCommand) {
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    std::string k = korvalWord() + " ";
    ProgramRun r =
        runProgram("/bin/bash", {"-c", k + GetParam().words + GetParam().redirect}, t.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(has(r.err, "korval: standard output: ")) << r.err;
    // Nor did the output go into a file that korval opened.
    EXPECT_EQ(filesBelow(t.path()).size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, LostOutput,
    testing::Values(LostOutputCase{"list_to_a_full_disk", "l x.sfx", " >/dev/full"},
                    LostOutputCase{"json_to_a_closed_output", "l --json x.sfx", " >&-"},
                    LostOutputCase{"test_lines_to_a_full_disk", "t -v x.sfx", " >/dev/full"},
                    LostOutputCase{"help_to_a_closed_output", "help a", " >&-"},
                    LostOutputCase{"archive_to_a_closed_output", "a -q - src", " >&-"},
                    LostOutputCase{"files_to_a_closed_output", "x -p x.sfx", " >&-"}),
    [](const testing::TestParamInfo<LostOutputCase>& i) { return i.param.what; });

struct LostReportCase {
    const char* what;
    std::string words;    // behind korval, in the shell, in a folder holding src/, new/ and x.sfx
    const char* redirect; // of standard output
    int exitCode;
    bool changed;                     // x.sfx
    std::vector<std::string> created; // files that were not there before
};

void PrintTo(const LostReportCase& c, std::ostream* os) { *os << c.what; }

class LostReport : public testing::TestWithParam<LostReportCase> {};

// A report that cannot be written: a command that writes an archive says it
// before the archive takes its name, so that failing it leaves everything
// as it was; korval x, whose files are written as it reports them, keeps
// them and fails. Either way the exit status is 1 with the reason, and 0
// means that the report arrived, or that none was asked for.
TEST_P(LostReport, DecidesTheExitStatusWithTheWorkDone) {
    const LostReportCase& c = GetParam();
    TempDir t;
    makeTree(t);
    t.write("new/n.txt", text("new"));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    const Bytes before = readFile(t / "x.sfx");
    const std::vector<std::string> was = filesBelow(t.path());
    std::string k = korvalWord() + " ";
    // A redirection that begins with a pipe takes the command into a group,
    // which starts korval only once the pipe's reader has closed its end.
    std::string command = k + c.words + c.redirect;
    if (c.redirect[1] == '|')
        command = "{ until rm closed 2>/dev/null; do sleep 0.02; done; " + k + c.words + "; }" +
                  c.redirect;
    ProgramRun r = runProgram("/bin/bash", {"-c", "set -o pipefail; " + command}, t.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode == 1) {
        EXPECT_TRUE(has(r.err, "korval: standard output: ")) << r.err;
    }
    EXPECT_EQ(readFile(t / "x.sfx") != before, c.changed);
    std::vector<std::string> created;
    for (const std::string& f : filesBelow(t.path()))
        if (std::find(was.begin(), was.end(), f) == was.end()) created.push_back(f);
    EXPECT_EQ(created, c.created);
}

const std::vector<std::string> extracted = {"OUT/DOCS/A.TXT", "OUT/DOCS/GUIDE.TXT",
                                            "OUT/DOCS/OLD/NOTES.TXT", "OUT/README.TXT",
                                            "OUT/ZEROS.BIN"};

INSTANTIATE_TEST_SUITE_P(
    Korval, LostReport,
    testing::Values(
        LostReportCase{"add_to_a_full_disk", "a y.sfx src", " >/dev/full", 1, false, {}},
        LostReportCase{"update_to_a_full_disk", "u x.sfx new", " >/dev/full", 1, false, {}},
        LostReportCase{"update_to_a_closed_output", "u x.sfx new", " >&-", 1, false, {}},
        LostReportCase{"delete_to_a_full_disk", "d x.sfx README.TXT", " >/dev/full", 1, false, {}},
        LostReportCase{"delete_to_a_closed_output", "d x.sfx README.TXT", " >&-", 1, false, {}},
        LostReportCase{
            "delete_quietly_to_a_closed_output", "d -q x.sfx README.TXT", " >&-", 0, true, {}},
        LostReportCase{
            "restub_to_a_full_disk", "restub x.sfx --linux r.sfx", " >/dev/full", 1, false, {}},
        LostReportCase{
            "restub_to_a_closed_output", "restub x.sfx --linux r.sfx", " >&-", 1, false, {}},
        LostReportCase{"restub_quietly_to_a_closed_output",
                       "restub -q x.sfx --linux r.sfx",
                       " >&-",
                       0,
                       false,
                       {"r.sfx"}},
        LostReportCase{"extract_to_a_full_disk", "x x.sfx out", " >/dev/full", 1, false, extracted},
        LostReportCase{"extract_to_a_closed_output", "x x.sfx out", " >&-", 1, false, extracted},
        // The reader has gone before korval writes a byte.
        LostReportCase{"extract_to_a_closed_pipe", "x x.sfx out",
                       " | { exec 0<&-; : >closed; sleep 2; }", 1, false, extracted},
        LostReportCase{"extract_quietly_to_a_closed_output", "x -q x.sfx out", " >&-", 0, false,
                       extracted}),
    [](const testing::TestParamInfo<LostReportCase>& i) { return i.param.what; });

// Names as hostile as a stored name can be: control bytes, a terminal's
// escape, bytes above 0x7F, a quote and a backslash in a name.
Bytes oddArchive() {
    using namespace testarchive;
    return archive(elfStub("molv"), {{"",
                                      {{"A\x1b[2J\x9b\"Q.TXT", stored(packtest::text("odd"))},
                                       {"P.TXT", packed(prose(9000, 4))}}},
                                     {"D\\", {{"S.BIN", stored(Bytes(300, 7))}}}});
}

TEST(Korval, JsonListingTellsWhatTheListingAndTheArchiveSay) {
    TempDir t;
    t.write("x.sfx", oddArchive());
    ProgramRun j = korval({"l", "--json", t / "x.sfx"});
    ASSERT_EQ(j.exitCode, 0) << j.err;
    Json doc = parseJson(j.out);
    ProgramRun l = korval({"l", t / "x.sfx"});
    pack::Archive archive(t / "x.sfx");
    const std::vector<Json>& files = doc["files"].items;
    ASSERT_EQ(files.size(), archive.files().size());
    uint64_t packed = 0, unpacked = 0;
    for (size_t i = 0; i < files.size(); i++) {
        const pack::ArchivedFile& f = archive.files()[i];
        const Json& o = files[i];
        EXPECT_EQ(o["path"].s, f.path); // byte for byte
        EXPECT_EQ(o["dataOffset"].n, f.dataOffset);
        EXPECT_EQ(o["unpackedSize"].n, f.unpackedSize);
        EXPECT_EQ(o["method"].s, f.method == format::methodPacked ? "packed" : "stored");
        if (f.method == format::methodPacked) {
            EXPECT_EQ(o["packedSize"].n, f.packedSize);
            EXPECT_EQ(o["packedCrc"].n, f.packedCrc);
            EXPECT_EQ(o["unpackedCrc"].n, f.unpackedCrc);
        } else {
            EXPECT_EQ(o["packedSize"].n, f.unpackedSize);
            EXPECT_EQ(o["packedCrc"].kind, Json::null);
        }
        // The text listing's row for the same file.
        std::string row = o["method"].s + "  " + pack::printableName(f.path);
        EXPECT_TRUE(has(l.out, row)) << row << " in " << l.out;
        packed += uint64_t(o["packedSize"].n);
        unpacked += uint64_t(o["unpackedSize"].n);
    }
    EXPECT_EQ(doc["totals"]["files"].n, 3);
    EXPECT_EQ(doc["totals"]["packedSize"].n, int64_t(packed));
    EXPECT_EQ(doc["totals"]["unpackedSize"].n, int64_t(unpacked));
    EXPECT_EQ(doc["extractorSize"].n, int64_t(archive.headerOffset()));
    // Nothing a terminal could take for a command.
    for (char c : j.out) EXPECT_TRUE(c == '\n' || (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F));
}

struct FaultCase {
    const char* what;
    testarchive::Bytes entry; // of B.TXT, between two good files
    const char* line;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

testarchive::Bytes method2With(int packedCrc, int unpackedCrc, bool damaged) {
    testarchive::Method2 m;
    m.data = prose(3000, 9);
    m.stream = encode(m.data);
    m.packedCrc = packedCrc;
    m.unpackedCrc = unpackedCrc;
    if (damaged) m.stream.resize(m.stream.size() / 2);
    return testarchive::method2(m);
}

class TestLines : public testing::TestWithParam<FaultCase> {};

TEST_P(TestLines, TellEachFileAndWhatFailed) {
    TempDir t;
    using namespace testarchive;
    t.write("x.sfx", archive(elfStub("molv"), {{"",
                                                {{"A.TXT", stored(packtest::text("a"))},
                                                 {"B.TXT", GetParam().entry},
                                                 {"C.TXT", packed(prose(2000, 3))}}}}));
    ProgramRun r = korval({"t", "-v", t / "x.sfx"});
    bool good = *GetParam().line == 0;
    EXPECT_EQ(r.exitCode, good ? 0 : 1) << r.err;
    std::string want = std::string("OK     A.TXT\n") +
                       (good ? "OK     B.TXT\n" : std::string("FAILED B.TXT: ") + GetParam().line) +
                       (good ? "" : "\n") + "OK     C.TXT\n";
    EXPECT_TRUE(r.out.compare(0, want.size(), want) == 0) << r.out;
    if (!good) {
        EXPECT_TRUE(has(r.err, "1 test failed")) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Korval, TestLines,
                         testing::Values(FaultCase{"good", method2With(-1, -1, false), ""},
                                         FaultCase{"packed_crc", method2With(0x1234, -1, false),
                                                   "the packed CRC is wrong"},
                                         FaultCase{"unpacked_crc", method2With(-1, 0x1234, false),
                                                   "the unpacked CRC is wrong"},
                                         FaultCase{"damaged_stream", method2With(-1, -1, true),
                                                   "the packed data is damaged"}),
                         [](const testing::TestParamInfo<FaultCase>& i) { return i.param.what; });

// A last file that claims more bytes than the archive holds.
TEST(Korval, TestLineOfATruncatedFile) {
    TempDir t;
    using namespace testarchive;
    Bytes last = stored(prose(3000, 9));
    last[6] = 0x0F; // 3,000 bytes claimed as 4,024
    t.write("x.sfx", archive(elfStub("molv"),
                             {{"", {{"A.TXT", stored(packtest::text("a"))}, {"Z.TXT", last}}}}));
    ProgramRun r = korval({"t", "-v", t / "x.sfx"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.out, "OK     A.TXT\nFAILED Z.TXT: its data reaches past the end")) << r.out;
}

struct ToOutputCase {
    const char* what;
    std::vector<std::string> specs;
    std::vector<std::string> files; // below src/, in the order written
    int exitCode;
};

void PrintTo(const ToOutputCase& c, std::ostream* os) { *os << c.what; }

class ToOutput : public testing::TestWithParam<ToOutputCase> {};

TEST_P(ToOutput, WritesTheSelectedFilesInStoredOrderAndNothingElse) {
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    std::vector<std::string> args = {"x", "-p", t / "x.sfx"};
    args.insert(args.end(), GetParam().specs.begin(), GetParam().specs.end());
    ProgramRun r = korval(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    std::string want;
    for (const std::string& f : GetParam().files) want += str(readFile(t / ("src/" + f)));
    EXPECT_TRUE(r.out == want) << r.out.size() << " bytes, not " << want.size();
    EXPECT_EQ(filesBelow(t.path()).size(), 6u); // nothing extracted beside
}

INSTANTIATE_TEST_SUITE_P(
    Korval, ToOutput,
    testing::Values(
        ToOutputCase{
            "everything",
            {},
            {"readme.txt", "zeros.bin", "docs/a.txt", "docs/guide.txt", "docs/old/notes.txt"},
            0},
        ToOutputCase{"one_file", {"docs\\guide.txt"}, {"docs/guide.txt"}, 0},
        ToOutputCase{"stored_order_not_the_specs",
                     {"docs\\a.txt", "readme.txt"},
                     {"readme.txt", "docs/a.txt"},
                     0},
        ToOutputCase{"each_once",
                     {"*.TXT", "readme.txt", "-r"},
                     {"readme.txt", "docs/a.txt", "docs/guide.txt", "docs/old/notes.txt"},
                     0},
        ToOutputCase{"a_spec_matching_nothing", {"NOSUCH.TXT", "zeros.bin"}, {"zeros.bin"}, 1},
        // A directory's files and all below it.
        ToOutputCase{
            "a_directory", {"docs\\"}, {"docs/a.txt", "docs/guide.txt", "docs/old/notes.txt"}, 0},
        ToOutputCase{"a_directory_with_a_slash", {"docs/old/"}, {"docs/old/notes.txt"}, 0}),
    [](const testing::TestParamInfo<ToOutputCase>& i) { return i.param.what; });

TEST(Korval, ToOutputStopsAtADamagedFileAndSaysSo) {
    TempDir t;
    t.write("x.sfx", testarchive::archive(elfStub("molv"),
                                          {{"", {{"B.TXT", method2With(0x1234, -1, false)}}}}));
    ProgramRun r = korval({"x", "-p", t / "x.sfx"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "B.TXT: the packed CRC is wrong")) << r.err;
    EXPECT_TRUE(has(r.err, "is not to be trusted")) << r.err;
}

struct UnmatchedCase {
    const char* what;
    std::vector<std::string> words; // behind the archive
    std::vector<std::string> unmatched;
    std::vector<std::string> written; // below the folder
};

void PrintTo(const UnmatchedCase& c, std::ostream* os) { *os << c.what; }

class Unmatched : public testing::TestWithParam<UnmatchedCase> {};

TEST_P(Unmatched, EachIsNamedAndTheRunFailsAfterTheOthers) {
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    std::filesystem::create_directory(t / "out");
    std::vector<std::string> args = {"x", "-q", t / "x.sfx"};
    args.insert(args.end(), GetParam().words.begin(), GetParam().words.end());
    ProgramRun r = korval(args, t / "out");
    EXPECT_EQ(r.exitCode, GetParam().unmatched.empty() ? 0 : 1) << r.err;
    for (const std::string& s : GetParam().unmatched)
        EXPECT_TRUE(has(r.err, "x.sfx: " + s + " matches no file\n")) << s << " in " << r.err;
    size_t lines = std::count(r.err.begin(), r.err.end(), '\n');
    EXPECT_EQ(lines, GetParam().unmatched.size()) << r.err;
    EXPECT_EQ(filesBelow(t / "out"), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Unmatched,
    testing::Values(UnmatchedCase{"one_of_two",
                                  {"D", "NOSUCH.TXT", "readme.txt"},
                                  {"NOSUCH.TXT"},
                                  {"D/README.TXT"}},
                    UnmatchedCase{"a_directory_part",
                                  {"D", "docs\\none.*", "docs\\a.*"},
                                  {"docs\\none.*"},
                                  {"D/DOCS/A.TXT"}},
                    UnmatchedCase{"all", {"D", "X.*", "Y.*"}, {"X.*", "Y.*"}, {}},
                    UnmatchedCase{"none", {"D", "*.BIN"}, {}, {"D/ZEROS.BIN"}},
                    // Without a SPEC every file is taken: nothing to match.
                    UnmatchedCase{"no_spec",
                                  {"D", "-n"},
                                  {},
                                  {"D/DOCS/A.TXT", "D/DOCS/GUIDE.TXT", "D/DOCS/OLD/NOTES.TXT",
                                   "D/README.TXT", "D/ZEROS.BIN"}}),
    [](const testing::TestParamInfo<UnmatchedCase>& i) { return i.param.what; });

struct KeepCase {
    const char* what;
    std::string existing; // below out/, as the host names it
    std::vector<std::string> options;
    bool kept;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.what; }

class Keep : public testing::TestWithParam<KeepCase> {};

TEST_P(Keep, NeverReplacesAnExistingFile) {
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    t.write("out/" + GetParam().existing, text("mine"));
    std::vector<std::string> args = {"x", t / "x.sfx", "out"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    ProgramRun r = korval(args, t.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(t / "out/" + GetParam().existing) == text("mine"), GetParam().kept);
    EXPECT_EQ(has(r.out, "Skipped"), GetParam().kept) << r.out;
    // The others are written all the same.
    EXPECT_EQ(readFile(t / "out/ZEROS.BIN"), readFile(t / "src/zeros.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Keep,
    testing::Values(KeepCase{"replaced_by_default", "README.TXT", {}, false},
                    KeepCase{"kept", "README.TXT", {"-k"}, true},
                    KeepCase{"kept_in_a_directory", "DOCS/A.TXT", {"--keep"}, true},
                    // Found as the extractor finds an existing name.
                    KeepCase{"kept_under_another_case", "docs/a.txt", {"-k"}, true},
                    KeepCase{"kept_on_one_line", "README.TXT", {"-k", "-l"}, true}),
    [](const testing::TestParamInfo<KeepCase>& i) { return i.param.what; });

TEST(Korval, KeepReportsTheSkippedFileOnItsOwnLine) {
    TempDir t;
    t.write("src/a.txt", text("new"));
    t.write("src/b.txt", text("new"));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    t.write("OUT/A.TXT", text("old"));
    ProgramRun r = korval({"x", "-k", t / "x.sfx", "OUT"}, t.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "OUT/A.TXT Skipped\n\rOUT/B.TXT\n\r");
}

} // namespace
