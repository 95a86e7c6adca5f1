// korval l, t and x on archives made to mislead them: records that share
// one entry or lie outside the archive, names that hold terminal controls,
// an archive that shrinks while it is read.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/pack_test_support.h"
#include "pack/run_program.h"
#include "pack/storable_names.h"
#include "support/test_archive.h"

namespace {

using packtest::korval;
using packtest::readFile;
using packtest::TempDir;
using testarchive::Bytes;

// Points the record of `name` at the entry of `to`.
void shareEntry(Bytes& archive, const std::string& name, const std::string& to) {
    auto offsetOf = [&](const std::string& n) {
        std::string key = n + '\0';
        auto at = std::search(archive.begin(), archive.end(), key.begin(), key.end());
        EXPECT_NE(at, archive.end()) << n;
        return size_t(at - archive.begin()) + key.size();
    };
    size_t from = offsetOf(to), into = offsetOf(name);
    std::copy_n(archive.begin() + std::ptrdiff_t(from), 4, archive.begin() + std::ptrdiff_t(into));
}

// Sixteen records, one packed entry: the extractor would write it 16 times.
Bytes overlappingArchive() {
    std::vector<testarchive::File> files;
    for (char c = 'A'; c < 'A' + 16; c++)
        files.push_back(
            {std::string(1, c) + ".TXT", testarchive::packed(Bytes(100000, uint8_t(c)))});
    Bytes b = testarchive::archive({0x4D, 0x5A}, {{"", files}});
    for (char c = 'B'; c < 'A' + 16; c++) shareEntry(b, std::string(1, c) + ".TXT", "A.TXT");
    return b;
}

TEST(Reading, TestReportsRecordsThatShareAnEntry) {
    TempDir t;
    t.write("x.exe", overlappingArchive());
    packtest::ProgramRun r = korval({"t", t / "x.exe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("damaged: members overlap: A.TXT and B.TXT"), std::string::npos) << r.err;
}

// The listing shows what the extractor would do with such an archive:
// write one entry sixteen times.
TEST(Reading, ListShowsRecordsThatShareAnEntry) {
    TempDir t;
    t.write("x.exe", overlappingArchive());
    packtest::ProgramRun l = korval({"l", t / "x.exe"});
    EXPECT_EQ(l.exitCode, 1);
    EXPECT_TRUE(packtest::has(l.out, "  A.TXT (overlaps B.TXT)\n")) << l.out;
    for (char c = 'B'; c < 'A' + 16; c++)
        EXPECT_TRUE(packtest::has(l.out, std::string("  ") + c + ".TXT (overlaps A.TXT)\n"))
            << l.out;
    EXPECT_TRUE(packtest::has(l.out, " 1,600,000  ")) << l.out; // what the extractor writes
    EXPECT_TRUE(packtest::has(l.err, t / "x.exe: damaged: members overlap: A.TXT and B.TXT"))
        << l.err;
    packtest::ProgramRun json = korval({"l", "--json", t / "x.exe"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_TRUE(packtest::has(json.out, ",\"overlaps\":\"B.TXT\"}")) << json.out;
    size_t shared = 0;
    for (size_t at = 0; (at = json.out.find("\"overlaps\":\"A.TXT\"}", at)) != std::string::npos;
         at++)
        shared++;
    EXPECT_EQ(shared, 15u) << json.out;
}

TEST(Reading, ExtractRefusesRecordsThatShareAnEntryBeforeWriting) {
    TempDir t;
    t.write("x.exe", overlappingArchive());
    packtest::ProgramRun r = korval({"x", t / "x.exe", t / "out"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("members overlap"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(t / "out"));
}

// A stub, then A.TXT and B.TXT stored, B.TXT last; each case moves B.TXT's
// entry or stretches it.
struct Outside {
    const char* what;
    void (*patch)(Bytes& archive, size_t record, size_t entry);
};

void setOffset(Bytes& b, size_t record, uint32_t to) {
    for (int k = 0; k < 4; k++) b[record + size_t(k)] = uint8_t(to >> (24 - 8 * k));
}

class EntryOutside : public testing::TestWithParam<Outside> {};

TEST_P(EntryOutside, IsReportedByTestAndRefusedByExtract) {
    TempDir t;
    Bytes b = testarchive::archive(Bytes(300, 0x90),
                                   {{"",
                                     {{"A.TXT", testarchive::stored(Bytes(200, 'a'))},
                                      {"B.TXT", testarchive::stored(Bytes(10, 'b'))}}}});
    std::string key = std::string("B.TXT") + '\0';
    size_t record =
        size_t(std::search(b.begin(), b.end(), key.begin(), key.end()) - b.begin()) + key.size();
    size_t entry = b.size() - 4 - 18;
    GetParam().patch(b, record, entry);
    t.write("x.exe", b);
    packtest::ProgramRun r = korval({"t", t / "x.exe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("damaged: B.TXT lies outside the archive's data"), std::string::npos)
        << r.err;
    packtest::ProgramRun x = korval({"x", t / "x.exe", t / "out"});
    EXPECT_EQ(x.exitCode, 1);
    EXPECT_NE(x.err.find("lies outside the archive's data"), std::string::npos) << x.err;
    EXPECT_FALSE(std::filesystem::exists(t / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryOutside,
    testing::Values(
        Outside{"InTheStub",
                [](Bytes& b, size_t record, size_t entry) {
                    std::copy_n(b.begin() + std::ptrdiff_t(entry), 18, b.begin() + 10);
                    setOffset(b, record, 10);
                }},
        // Its unpackedSize stretched by 2 and by 100 bytes.
        Outside{"OverTheTrailer", [](Bytes& b, size_t, size_t entry) { b[entry + 7] += 2; }},
        Outside{"PastTheEnd", [](Bytes& b, size_t, size_t entry) { b[entry + 7] += 100; }}),
    [](const auto& i) { return std::string(i.param.what); });

TEST(Reading, ListAndTestShowControlBytesInNamesEscaped) {
    TempDir t;
    const std::string name = "A\x1b[2J\x9b"
                             "1;1H\xff.TXT";
    Bytes entry = testarchive::packed(Bytes(1000, 'a'));
    entry[20] ^= 0x40; // damaged, so that the test names the file
    t.write("x.exe", testarchive::archive({0x4D, 0x5A}, {{"", {{name, entry}}}}));
    packtest::ProgramRun l = korval({"l", t / "x.exe"});
    EXPECT_EQ(l.exitCode, 0);
    EXPECT_NE(l.out.find("A\\x1b[2J\\x9b1;1H\\xff.TXT"), std::string::npos) << l.out;
    packtest::ProgramRun r = korval({"t", t / "x.exe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("A\\x1b[2J\\x9b1;1H\\xff.TXT: "), std::string::npos) << r.err;
    for (const std::string& s : {l.out, l.err, r.out, r.err})
        for (char c : s) EXPECT_TRUE(c == '\n' || (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F));
}

struct OddNameCase {
    const char* what;
    std::vector<std::string> words; // run in a folder holding {N}.sfx (of src) and {N}.txt
    const char* shown;              // on standard output or error; {E} is {N} as l shows it
};

void PrintTo(const OddNameCase& c, std::ostream* os) { *os << c.what; }

class OddName : public testing::TestWithParam<OddNameCase> {};

std::string named(std::string s, const std::string& as) {
    for (size_t at = s.find("{N}"); at != std::string::npos; at = s.find("{N}", at + as.size()))
        s.replace(at, 3, as);
    return s;
}

// A host name of bytes beyond ASCII or a terminal's controls is shown as a
// stored name is in a listing, wherever korval names it.
TEST_P(OddName, IsShownEscapedInEveryMessage) {
    const std::string odd = "o\xe9\x1b[2J", shown = "o\\xe9\\x1b[2J";
    TempDir t;
    t.write("src/a.txt", packtest::text("a"));
    t.write("src/b.txt", packtest::text("b"));
    ASSERT_EQ(korval({"a", "-q", t / (odd + ".sfx"), t / "src"}).exitCode, 0);
    t.write(odd + ".txt", packtest::text("b"));
    std::vector<std::string> words;
    for (const std::string& w : GetParam().words) words.push_back(named(w, odd));
    packtest::ProgramRun r = korval(words, t.path());
    EXPECT_TRUE(packtest::has(r.out + r.err, named(GetParam().shown, shown))) << r.out << r.err;
    for (char c : r.out + r.err)
        EXPECT_TRUE(c == '\n' || c == '\r' || (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F));
}

INSTANTIATE_TEST_SUITE_P(
    Korval, OddName,
    testing::Values(
        OddNameCase{
            "unstorable_input", {"a", "-q", "x.sfx", "{N}.txt"}, "korval: {N}.txt: the name"},
        OddNameCase{"missing_input", {"a", "-q", "x.sfx", "{N}"}, "korval: {N}: No such file"},
        OddNameCase{
            "archive_not_written", {"a", "-q", "{N}", "nothing"}, "korval: {N} not written"},
        OddNameCase{"archive_written", {"a", "{N}", "src"}, "{N}: 2 files, "},
        OddNameCase{"missing_archive", {"l", "{N}"}, "korval: {N}: No such file"},
        OddNameCase{"listed", {"l", "{N}.sfx"}, "{N}.sfx: target"},
        OddNameCase{"tested", {"t", "{N}.sfx"}, "{N}.sfx: 2 files OK"},
        OddNameCase{"spec_matching_nothing",
                    {"x", "{N}.sfx", "out", "{N}"},
                    "korval: {N}.sfx: {N} matches no file"},
        OddNameCase{"updated", {"u", "{N}.sfx", "{N}.txt"}, "korval: {N}.txt: the name"},
        OddNameCase{"deleted", {"d", "{N}.sfx", "A.TXT"}, "{N}.sfx: 1 file deleted"},
        OddNameCase{"moved", {"restub", "{N}.sfx", "--linux", "{N}"}, "{N}: 2 files behind"},
        OddNameCase{"unknown_command", {"{N}"}, "korval: unknown command '{N}'"}),
    [](const testing::TestParamInfo<OddNameCase>& i) { return i.param.what; });

struct RefusedCase {
    const char* what;
    std::string dirName, name; // of the one member beside GOOD.TXT
    const char* reason;        // as t and x give it
    const char* written = "";  // what x writes of it all the same, as the extractor does
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class RefusedName : public testing::TestWithParam<RefusedCase> {};

// Names whose data is whole but which the extractor, and so korval x, will
// not write where they say: t fails each with the reason, and x names each
// that it does not write with the same reason beside its report line.
TEST_P(RefusedName, IsFailedByTestAndNamedByExtract) {
    const RefusedCase& c = GetParam();
    TempDir t;
    std::vector<testarchive::Entry> entries = {
        {"", {{"GOOD.TXT", testarchive::stored(packtest::text("good"))}}}};
    testarchive::File odd = {c.name, testarchive::stored(packtest::text("odd"))};
    if (c.dirName.empty())
        entries[0].files.insert(entries[0].files.begin(), odd);
    else
        entries.push_back({c.dirName, {odd}});
    t.write("x.exe", testarchive::archive({0x4D, 0x5A}, entries));
    const std::string shown = pack::printableName(c.dirName + c.name);

    packtest::ProgramRun r = korval({"t", "-v", t / "x.exe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(packtest::has(r.out, "FAILED " + shown + ": " + c.reason + "\n")) << r.out;
    EXPECT_TRUE(packtest::has(r.out, "OK     GOOD.TXT\n")) << r.out;
    EXPECT_TRUE(packtest::has(r.err, "1 test failed")) << r.err;

    std::filesystem::create_directory(t / "run");
    packtest::ProgramRun x = korval({"x", t / "x.exe", "out"}, t / "run");
    std::vector<std::string> written = {"OUT/GOOD.TXT"};
    if (*c.written) {
        EXPECT_EQ(x.exitCode, 0) << x.err;
        written.insert(written.begin(), c.written);
    } else {
        EXPECT_EQ(x.exitCode, 1);
        EXPECT_TRUE(packtest::has(x.err, t / "x.exe: " + shown + ": not extracted: " + c.reason))
            << x.err;
    }
    EXPECT_EQ(packtest::filesBelow(t / "run"), written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedName,
    testing::Values(
        RefusedCase{"parent", "", "..\\X.TXT",
                    "the extractor refuses it: the level \"..\" would lead out of the destination"},
        RefusedCase{"absolute", "", "\\ABS",
                    "the extractor refuses it: it begins with a backslash, at the root"},
        // '|' upper-cases to a backslash.
        RefusedCase{"parents_by_bars", "", "..|..|Z",
                    "the extractor refuses it: the level \"..\" would lead out of the destination"},
        RefusedCase{"parent_directory", "..\\", "X.TXT",
                    "the extractor refuses it: the level \"..\" would lead out of the destination"},
        RefusedCase{"drive", "", "C:X.TXT",
                    "the extractor refuses it: it holds ':', which names a drive"},
        RefusedCase{
            "slash", "A\\", "B/C",
            "the extractor refuses it: it holds '/', which it does not take in a stored name"},
        RefusedCase{"empty_level", "A\\\\", "B.TXT",
                    "the extractor refuses it: one of its levels is empty"},
        RefusedCase{"file_named_as_a_directory", "", "A\\",
                    "the extractor refuses it: one of its levels is empty"},
        RefusedCase{"backslash_in_a_file_name", "", "X\\Y",
                    "the extractor cannot create it: its file name holds a backslash, and no "
                    "directory is made for that"},
        RefusedCase{"bar_in_a_file_name", "", "X|Y",
                    "the extractor cannot create it: its file name holds '|', which upper-cases "
                    "to a backslash, and no directory is made for that"},
        RefusedCase{"blank_in_a_name", "", "A B.TXT",
                    "the extractor would write it as A: it ends a name at the byte 0x20", "OUT/A"},
        RefusedCase{"too_long", std::string(40, 'D') + "\\", std::string(40, 'F'),
                    "the extractor refuses it: its path is 81 characters long, more than the 79 "
                    "of the extractor's output paths"}),
    [](const auto& i) { return std::string(i.param.what); });

// A packed file of several pieces, in an archive made by korval.
std::string bigArchive(const TempDir& t) {
    t.write("src/BIG", packtest::randomBytes(4 << 20, 5, 16));
    t.write("stub", packtest::elfStub("molv"));
    EXPECT_EQ(korval({"a", "-q", "-1", "--stub", t / "stub", t / "x.exe", t / "src"}).exitCode, 0);
    return t / "x.exe";
}

TEST(Reading, AnArchiveCutAfterItsDirectoryIsAnErrorNotACrash) {
    TempDir t;
    std::string path = bigArchive(t);
    pack::Archive a(path);
    ASSERT_EQ(truncate(path.c_str(), off_t(a.size() / 2)), 0);
    auto buffers = std::make_unique<unpack::UnpackBuffers>();
    try {
        pack::fileProblem(a, a.files().at(0), *buffers);
        ADD_FAILURE() << "no error";
    } catch (const pack::Error& e) {
        EXPECT_EQ(std::string(e.what()), path + ": shrank while it was read");
    }
}

// korval t, with the archive cut in half as it reads the packed data: the
// test traces it and cuts the file at its first read of the archive after
// the trailer, the header, the directory and the one packed header.
TEST(Reading, TestOfAShrinkingArchiveEndsWithAClearError) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are traced as on x86-64";
#else
    TempDir t;
    std::string path = bigArchive(t);
    off_t size = off_t(readFile(path).size());
    std::string err = t / "err";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        if (!freopen(err.c_str(), "w", stderr)) _exit(126);
        execl(KORVAL_PATH, KORVAL_PATH, "t", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0); // stopped at its exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int reads = 0, signal = 0;
    for (bool entering = true;; entering = !entering) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
        waitpid(pid, &status, 0);
        if (!WIFSTOPPED(status)) break;
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        if (signal != 0) {
            entering = !entering; // not a system call: the next stop is an entry still
            continue;
        }
        user_regs_struct regs;
        ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        if (!entering || regs.orig_rax != SYS_pread64) continue;
        std::string fd = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(regs.rdi);
        if (std::filesystem::read_symlink(fd) != path || ++reads < 5) continue;
        EXPECT_EQ(truncate(path.c_str(), size / 2), 0);
        ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        waitpid(pid, &status, 0);
        break;
    }
    EXPECT_EQ(reads, 5);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    Bytes e = readFile(err);
    EXPECT_EQ(std::string(e.begin(), e.end()), "korval: " + path + ": shrank while it was read\n");
#endif
}

} // namespace
