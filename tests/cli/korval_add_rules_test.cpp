// korval a as a user meets it: what it refuses to replace, which stubs and
// DOS names it takes, and what goes into the archive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "pack/archive_reader.h"
#include "pack/pack_test_support.h"
#include "pack/run_program.h"

namespace {

using namespace packtest;

// One state of out.sfx before the run, with the outcome expected. `what` becomes part of the
// test's name, so it may hold only letters, digits and underscores; the same goes for the other
// case types below.
struct ReplaceCase {
    const char* what;
    std::function<void(const TempDir&)> before; // makes what lies at out.sfx
    std::vector<std::string> options;
    const char* refusal; // a part of the message, or "" when out.sfx is written
};

// googletest finds this by the argument's type and prints the short name in its messages; without
// it the struct would show up as raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.what; }

class Replace : public testing::TestWithParam<ReplaceCase> {};

// Packs src over whatever the case has put at out.sfx. A refusal must give exit code 1 and the
// expected words, and must leave the old entry with its type and its bytes and no further file
// beside it.
TEST_P(Replace, OnlyAnArchiveIsReplacedWithoutForce) {
    TempDir t;
    t.write("src/a.txt", prose(3000, 1));
    GetParam().before(t);
    // Only a regular file is read for the later comparison, since opening a FIFO for reading would
    // hang the test until a writer came. In the other cases `was` stays empty.
    Bytes was = std::filesystem::is_regular_file(t / "out.sfx") ? readFile(t / "out.sfx") : Bytes{};
    // symlink_status does not follow a link, so a link that had been replaced by a file would show
    // up as a changed type.
    const std::filesystem::file_type kind = std::filesystem::symlink_status(t / "out.sfx").type();
    std::vector<std::string> args = {"a", "-q"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.insert(args.end(), {t / "out.sfx", t / "src"});
    ProgramRun r = korval(args);
    if (*GetParam().refusal == 0) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(storedPaths(t / "out.sfx"), std::vector<std::string>{"A.TXT"});
        return;
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, GetParam().refusal)) << r.err;
    EXPECT_EQ(std::filesystem::symlink_status(t / "out.sfx").type(), kind);
    if (!was.empty()) {
        EXPECT_EQ(readFile(t / "out.sfx"), was);
    }
    // src/a.txt is the one file that is there in each case. An old out.sfx with contents adds one,
    // so the text cases expect 2, while the FIFO, link and directory cases expect 1 and rely on
    // filesBelow not counting such entries.
    EXPECT_EQ(filesBelow(t.path()).size(), 1 + !was.empty()) << "a temporary file is left";
}

// The source folder is removed again, so that out.sfx is the only thing left behind and counts of
// files in the test folder stay right. A failed ASSERT here leaves only this function; the calling
// test goes on.
void archiveThere(const TempDir& t) {
    t.write("old/b.txt", prose(100, 2));
    ASSERT_EQ(korval({"a", "-q", t / "out.sfx", t / "old"}).exitCode, 0);
    std::filesystem::remove_all(t / "old");
}

// Looked at without opening it for reading, which would wait for a writer.
void fifoThere(const TempDir& t) { ASSERT_EQ(mkfifo((t / "out.sfx").c_str(), 0600), 0); }

// Without --force, only a free name or an existing archive is taken. --force adds plain files of
// other content, while a FIFO, a link to one and a directory stay refused. The refusal is searched
// for as a part of the message, so a case may quote as little of it as "not an archive".
INSTANTIATE_TEST_SUITE_P(
    Korval, Replace,
    testing::Values(
        ReplaceCase{"nothing", [](const TempDir&) {}, {}, ""},
        ReplaceCase{"archive", archiveThere, {}, ""},
        ReplaceCase{"text",
                    [](const TempDir& t) { t.write("out.sfx", prose(110000, 3)); },
                    {},
                    "out.sfx: exists and is not an archive; not replaced (--force"},
        ReplaceCase{"short_file",
                    [](const TempDir& t) { t.write("out.sfx", text("XQVA")); },
                    {},
                    "not an archive"},
        ReplaceCase{"text_forced",
                    [](const TempDir& t) { t.write("out.sfx", prose(1000, 3)); },
                    {"--force"},
                    ""},
        // Not even --force puts a file where a pipe, a socket or a
        // device is, which root could not get back.
        ReplaceCase{"fifo", fifoThere, {}, "out.sfx: is not a regular file; not replaced"},
        ReplaceCase{"fifo_forced", fifoThere, {"--force"}, "out.sfx: is not a regular file"},
        ReplaceCase{"link_to_a_fifo",
                    [](const TempDir& t) {
                        // The FIFO lies beside the link, and the message expected is the one for a
                        // FIFO itself: what the link leads to decides, not the link.
                        ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
                        std::filesystem::create_symlink(t / "fifo", t / "out.sfx");
                    },
                    {"--force"},
                    "out.sfx: is not a regular file"},
        ReplaceCase{"directory",
                    [](const TempDir& t) { std::filesystem::create_directory(t / "out.sfx"); },
                    {"--force"},
                    "out.sfx: is a directory"}),
    [](const testing::TestParamInfo<ReplaceCase>& i) { return i.param.what; });

// What was there is named on the closing line: nothing goes without a word.
TEST(Korval, SaysWhatItReplaces) {
    TempDir t;
    t.write("src/a.txt", prose(3000, 1));
    archiveThere(t);
    // Run without -q, because the closing line on standard output is what this test reads.
    // archiveThere has stored a single file, hence "1 file" in the message.
    ProgramRun archive = korval({"a", t / "out.sfx", t / "src"});
    EXPECT_EQ(archive.exitCode, 0) << archive.err;
    EXPECT_TRUE(has(archive.out, "; it replaces an archive of 1 file\n")) << archive.out;
    t.write("text", prose(1000, 3));
    ProgramRun text = korval({"a", "--force", t / "text", t / "src"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(has(text.out, "; it replaces a file that was no archive\n")) << text.out;
}

// The archive's name belongs to the case because part of the rules is about that name: the same
// stub can be taken under one name and refused under another.
struct StubCase {
    const char* what;
    Bytes stub;
    std::vector<std::string> options;
    const char* archive;
    const char* refusal; // or "" when it is written
};

void PrintTo(const StubCase& c, std::ostream* os) { *os << c.what; }

class StubChoice : public testing::TestWithParam<StubCase> {};

// A stub that is taken must stand unchanged at the very start of the archive. One that is refused
// must leave no file under the archive's name.
TEST_P(StubChoice, TakesOnlyWhatCanRunTheArchive) {
    TempDir t;
    t.write("src/a.txt", prose(3000, 1));
    t.write("stub", GetParam().stub);
    std::vector<std::string> args = {"a", "-q", "--stub", t / "stub"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.insert(args.end(), {t / GetParam().archive, t / "src"});
    ProgramRun r = korval(args);
    if (*GetParam().refusal == 0) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(beginsWith(readFile(t / GetParam().archive), GetParam().stub));
        return;
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, GetParam().refusal)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(t / GetParam().archive));
}

// The cases pair up, each with one thing changed. The name dos.sfx is refused with an MZ stub and
// taken with an ELF one; X.EXE is taken with a plain MZ stub, but not with the one built with
// 4096, nor with an ELF stub under --dos. Lower case is no fault in a DOS name, as game.exe shows.
INSTANTIATE_TEST_SUITE_P(
    Korval, StubChoice,
    testing::Values(
        StubCase{"text",
                 text("hostname\n"),
                 {},
                 "x.sfx",
                 "cannot run an archive: it is neither an ELF nor an MZ"},
        StubCase{"mz_loading_the_archive", mzStub("DOS", 4096), {}, "X.EXE", "load the archive"},
        StubCase{"elf", elfStub("molv"), {}, "x.sfx", ""},
        StubCase{"mz", mzStub("DOS"), {}, "X.EXE", ""},
        StubCase{"elf_for_dos", elfStub("molv"), {"--dos"}, "X.EXE", "is not a DOS program"},
        // The name rule of DOS programs follows the stub, with or without --dos.
        StubCase{"mz_named_sfx", mzStub("DOS"), {}, "dos.sfx", "does not end in .EXE"},
        StubCase{"mz_named_long", mzStub("DOS"), {"--dos"}, "LONGNAME1.EXE", "8.3"},
        StubCase{"mz_named_device", mzStub("DOS"), {"--dos"}, "con.exe", "device"},
        StubCase{"mz_lower_case", mzStub("DOS"), {"--dos"}, "game.exe", ""},
        StubCase{"elf_named_anyhow", elfStub("molv"), {}, "dos.sfx", ""}),
    [](const testing::TestParamInfo<StubCase>& i) { return i.param.what; });

// `make` receives the path where the stub is expected and puts there what the case is about, or
// nothing at all for the missing stub. `refusal` is the complete rest of the message, not a part
// of it.
struct StubFile {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* refusal; // after "the stub PATH"
};

void PrintTo(const StubFile& c, std::ostream* os) { *os << c.what; }

class StubKind : public testing::TestWithParam<StubFile> {};

// Refused before anything is read from it: a device would go on for ever,
// a FIFO would block.
TEST_P(StubKind, IsRefusedUnlessARegularFile) {
    TempDir t;
    t.write("src/a.txt", prose(3000, 1));
    GetParam().make(t / "stub");
    ProgramRun r = korval({"a", "-q", "--stub", t / "stub", t / "x.sfx", t / "src"});
    EXPECT_EQ(r.exitCode, 1);
    // Standard error is compared as a whole, so an extra line would fail the test. The / binds
    // tighter than the +, so the stub's path is built first and then joined into the message.
    EXPECT_EQ(r.err, "korval: the stub " + t / "stub" + GetParam().refusal + "\n");
    EXPECT_FALSE(std::filesystem::exists(t / "x.sfx"));
    EXPECT_EQ(filesBelow(t / "src").size(), 1u);
}

// Making a device node takes special rights but a link to /dev/zero does not, and the message
// shows that the link's target is what gets judged.
INSTANTIATE_TEST_SUITE_P(
    Korval, StubKind,
    testing::Values(
        StubFile{"missing", [](const std::string&) {}, ": No such file or directory"},
        StubFile{"endless_device",
                 [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
                 ": is not a regular file"},
        StubFile{"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                 ": is not a regular file"},
        StubFile{"of_4_GiB",
                 [](const std::string& p) {
                     std::ofstream(p).close(); // sparse: no disk is used
                     // The size is 4,294,967,296 bytes, one more than 32 bits can express. The 1
                     // has to be widened before the shift, as shifting an int by 32 bits is
                     // undefined.
                     std::filesystem::resize_file(p, uintmax_t(1) << 32);
                 },
                 ": is 4 GiB or larger, more than an archive can hold"}),
    [](const testing::TestParamInfo<StubFile>& i) { return i.param.what; });

// No --dos is given: the MZ stub alone brings the 8.3 rule to the files packed.
TEST(Korval, ADosStubTakesOnlyDosNames) {
    TempDir t;
    // The base name has exactly the eight letters allowed, so it is the four-letter extension that
    // breaks the rule. The archive's own name, X.EXE, is a valid one and cannot be the cause of
    // the refusal.
    t.write("src/longname.text", {1});
    t.write("stub", mzStub("DOS"));
    ProgramRun r = korval({"a", "-q", "--stub", t / "stub", t / "X.EXE", t / "src"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "longname.text: the name \"longname.text\" is not a DOS 8.3 name"))
        << r.err;
}

// The order in `stored` counts, since the test compares whole lists. The files of a directory
// stand before those of the directories below it, so README.TXT comes ahead of DOCS\A.TXT.
struct ChoiceCase {
    const char* what;
    std::vector<std::string> words; // behind the archive, in the test folder
    std::string input;              // standard input
    std::vector<std::string> stored;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.what; }

class Choice : public testing::TestWithParam<ChoiceCase> {};

// Each case meets the same six files and the same list. The command runs inside the test folder
// with relative paths, because the way a path is written decides the name it is stored under.
TEST_P(Choice, PacksWhatTheWordsName) {
    TempDir t;
    for (const char* n : {"src/readme.txt", "src/docs/a.txt", "src/docs/a.bak",
                          "src/docs/old/n.txt", "other/readme.txt", "other/news"})
        t.write(n, prose(500, 4));
    t.write("list.txt", text("src/readme.txt\nsrc/docs/old\n"));
    // out.sfx is looked for in the test folder afterwards, also in the cases with -C: that option
    // moves the inputs behind it, not the archive.
    std::vector<std::string> args = {"a", "-q", "out.sfx"};
    args.insert(args.end(), GetParam().words.begin(), GetParam().words.end());
    ProgramRun r = korval(args, t.path(), GetParam().input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(storedPaths(t / "out.sfx"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Choice,
    testing::Values(
        ChoiceCase{"directory", {"-C", "src", "docs"}, "", {"A.BAK", "A.TXT", "OLD\\N.TXT"}},
        ChoiceCase{"nested_directories", {"-C", "src", "-C", "docs", "old"}, "", {"N.TXT"}},
        ChoiceCase{"directory_for_the_paths_behind_it",
                   {"other/news", "-C", "src", "readme.txt"},
                   "",
                   {"README.TXT", "OTHER\\NEWS"}},
        ChoiceCase{"exclusions",
                   {"src", "--exclude", "*.bak", "-x", "old"},
                   "",
                   {"README.TXT", "DOCS\\A.TXT"}},
        ChoiceCase{"exclusion_written_as_one_word", {"src", "--exclude=docs"}, "", {"README.TXT"}},
        // A trailing slash takes a directory, as in tar, and no file of that name.
        ChoiceCase{
            "exclusion_of_a_directory_by_its_slash", {"src", "-x", "docs/"}, "", {"README.TXT"}},
        ChoiceCase{"exclusion_by_a_slash_of_no_file",
                   {"other", "-x", "news/"},
                   "",
                   {"NEWS", "README.TXT"}},
        ChoiceCase{"exclusion_by_a_slash_of_the_directory_of_a_named_file",
                   {"src/docs/old/n.txt", "src/readme.txt", "-x", "old//"},
                   "",
                   {"SRC\\README.TXT"}},
        ChoiceCase{"list", {"-T", "list.txt"}, "", {"SRC\\README.TXT", "SRC\\DOCS\\OLD\\N.TXT"}},
        ChoiceCase{"list_from_standard_input",
                   {"-C", "src", "-T", "-"},
                   "docs/a.txt\r\n\nreadme.txt\n",
                   {"README.TXT", "DOCS\\A.TXT"}},
        ChoiceCase{
            "list_with_exclusions", {"-x", "*.txt", "-T", "-"}, "src/docs\n", {"SRC\\DOCS\\A.BAK"}},
        // A file named by its path is left out with a directory it lies in.
        ChoiceCase{"exclusion_of_the_directory_of_a_named_file",
                   {"src/docs/a.txt", "src/readme.txt", "-x", "docs"},
                   "",
                   {"SRC\\README.TXT"}},
        ChoiceCase{"exclusion_of_the_parent_of_a_listed_directory",
                   {"-x", "src/docs", "-T", "list.txt"},
                   "",
                   {"SRC\\README.TXT"}},
        ChoiceCase{"colliding_names_left_out",
                   {"src", "other", "--skip-unstorable"},
                   "",
                   {"NEWS", "README.TXT", "DOCS\\A.BAK", "DOCS\\A.TXT", "DOCS\\OLD\\N.TXT"}}),
    [](const testing::TestParamInfo<ChoiceCase>& i) { return i.param.what; });

// The first word without a dash in `words` is the archive to write and what follows it is input,
// so A.SFX given twice names the archive as its own input.
struct EmptyCase {
    const char* what;
    std::vector<std::string> words; // behind korval a -q, in the test folder, which holds A.SFX
    const char* message;            // on standard error
    bool written;                   // whether A.SFX is written anew
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.what; }

class Empty : public testing::TestWithParam<EmptyCase> {};

// An archive of no file replaces one of four only when asked for; the
// archive named among its own inputs is left out with a word.
TEST_P(Empty, ArchiveIsWrittenOnlyWhenAskedFor) {
    TempDir t;
    for (const char* n : {"src/a.txt", "src/b.txt", "src/c.txt", "src/d.txt"})
        t.write(n, prose(300, 5));
    std::filesystem::create_directory(t / "empty");
    ASSERT_EQ(korval({"a", "-q", t / "A.SFX", t / "src"}).exitCode, 0);
    // The archive of four files as it was before the run. A refused run has to leave exactly these
    // bytes.
    const Bytes before = readFile(t / "A.SFX");
    std::vector<std::string> args = {"a", "-q"};
    args.insert(args.end(), GetParam().words.begin(), GetParam().words.end());
    ProgramRun r = korval(args, t.path());
    EXPECT_TRUE(has(r.err, GetParam().message)) << r.err;
    if (!GetParam().written) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(readFile(t / "A.SFX"), before);
        return;
    }
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Reading the list back also shows that the result is still an archive with a directory, and
    // not an empty file.
    EXPECT_EQ(storedPaths(t / "A.SFX"), std::vector<std::string>{});
}

// Leaving the archive out of its own inputs is only a warning. What makes the first case fail is
// that no file remains after it, which is why the same words succeed with --allow-empty. The
// option works before the names as well as behind them.
INSTANTIATE_TEST_SUITE_P(
    Korval, Empty,
    testing::Values(
        EmptyCase{"itself",
                  {"A.SFX", "A.SFX"},
                  "korval: warning: A.SFX: the archive being written; left out\n"
                  "korval: A.SFX not written: no file to store (--allow-empty writes an archive "
                  "without files)",
                  false},
        EmptyCase{
            "an_empty_directory", {"A.SFX", "empty"}, "A.SFX not written: no file to store", false},
        EmptyCase{"itself_allowing_empty",
                  {"--allow-empty", "A.SFX", "A.SFX"},
                  "korval: warning: A.SFX: the archive being written; left out\n",
                  true},
        EmptyCase{
            "an_empty_directory_allowing_empty", {"A.SFX", "empty", "--allow-empty"}, "", true}),
    [](const testing::TestParamInfo<EmptyCase>& i) { return i.param.what; });

// The parameter is the command: a writes the archive anew, u updates the one that is there.
class ArchiveInside : public testing::TestWithParam<const char*> {};

// The archive found in a directory to pack is left out with the word it
// gets when named itself: tar says "file is the archive; not dumped".
TEST_P(ArchiveInside, IsLeftOutWithAWord) {
    TempDir t;
    t.write("src/a.txt", prose(300, 5));
    ASSERT_EQ(korval({"a", "-q", t / "A.SFX", t / "src"}).exitCode, 0);
    // The dot takes in the whole test folder, so korval comes upon A.SFX while walking it, and
    // a.txt gets the name SRC\A.TXT this time.
    ProgramRun r = korval({GetParam(), "-q", "A.SFX", "."}, t.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "korval: warning: ./A.SFX: the archive being written; left out\n");
    const std::vector<std::string> stored = storedPaths(t / "A.SFX");
    // Single names are counted instead of comparing the list, because u also keeps the A.TXT
    // stored by the first run and a does not.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "SRC\\A.TXT"), 1);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "A.SFX"), 0);
}

INSTANTIATE_TEST_SUITE_P(Korval, ArchiveInside, testing::Values("a", "u"));

// A list cut short by a read error is no shorter list.
TEST(Korval, AListThatCannotBeReadPacksNothing) {
    TempDir t;
    t.write("src/a.txt", {1});
    std::string k = korvalWord();
    // A shell is needed for <&-, which closes standard input, so that reading the list from -
    // fails at once. src/a.txt is named beside the list and would be enough for an archive, yet
    // none may be written.
    ProgramRun r =
        runProgram("/bin/bash", {"-c", k + " a -q out.sfx src/a.txt -T - <&-"}, t.path());
    EXPECT_EQ(r.exitCode, 1);
    // The match ends at the colon, which leaves the system's own wording of the error out of the
    // test.
    EXPECT_TRUE(has(r.err, "korval: the list -: ")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(t / "out.sfx"));
}

TEST(Korval, SkipUnstorableWarnsForEachNameAndCountsThem) {
    TempDir t;
    t.write("src/good.txt", {1});
    t.write("src/bad name", {2});
    t.write("src/bad dir/inside", {3});
    t.write("more/GOOD.TXT", {4});
    // Three paths, though four files are there: "bad name" for its space, "bad dir" once for
    // itself and not again for the file inside, and more/GOOD.TXT because src/good.txt already
    // takes that name in upper case.
    ProgramRun refused = korval({"a", "-q", t / "x.sfx", t / "src", t / "more"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(has(refused.err, "3 paths cannot be stored (--skip-unstorable leaves them out)"))
        << refused.err;

    ProgramRun r = korval({"a", "-q", "--skip-unstorable", t / "x.sfx", t / "src", t / "more"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With -q standard output stays empty, but the warnings still come, on standard error.
    EXPECT_EQ(r.out, "");
    for (const std::string& p : {t / "src/bad name", t / "src/bad dir", t / "more/GOOD.TXT"})
        EXPECT_TRUE(has(r.err, "korval: warning: " + p + ": ")) << p << " in " << r.err;
    EXPECT_TRUE(has(r.err, "korval: warning: 3 paths left out")) << r.err;
    EXPECT_EQ(storedPaths(t / "x.sfx"), std::vector<std::string>{"GOOD.TXT"});
}

// What is no file cannot be stored either: left out as a name is, a line each.
TEST(Korval, SkipUnstorableLeavesOutWhatIsNoFile) {
    TempDir t;
    t.write("src/good.txt", {1});
    ASSERT_EQ(mkfifo((t / "src/pipe").c_str(), 0600), 0);
    // symlink() does not look at its target, so it succeeds although "gone" does not exist.
    ASSERT_EQ(symlink("gone", (t / "src/dead").c_str()), 0);
    ProgramRun refused = korval({"a", "-q", t / "x.sfx", t / "src"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(has(refused.err, "2 paths cannot be stored (--skip-unstorable leaves them out)"))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(t / "x.sfx"));

    ProgramRun r = korval({"a", "-q", "--skip-unstorable", t / "x.sfx", t / "src"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Comparing all of standard error fixes the order too: a line for each path, dead before pipe,
    // and the total last.
    EXPECT_EQ(r.err, "korval: warning: " + t / "src/dead" +
                         ": is a symbolic link to nothing; left out\n"
                         "korval: warning: " +
                         t / "src/pipe" +
                         ": is a named pipe, not a file; left out\n"
                         "korval: warning: 2 paths left out: they cannot be stored\n");
    EXPECT_EQ(storedPaths(t / "x.sfx"), std::vector<std::string>{"GOOD.TXT"});
}

// Missing paths are no names: leaving out the unstorable does not pass them.
TEST(Korval, SkipUnstorableStillRefusesAMissingPath) {
    TempDir t;
    t.write("src/a", {1});
    ProgramRun r = korval({"a", "-q", "--skip-unstorable", t / "x.sfx", t / "src", t / "none"});
    EXPECT_EQ(r.exitCode, 1);
    // The message is written as part of the path operand, so the text expected is the full path
    // followed directly by the colon and the reason.
    EXPECT_TRUE(has(r.err, t / "none: No such file or directory")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(t / "x.sfx"));
}

// Both runs must give the same bytes, so nothing in the archive may depend on its name or on the
// time of the run.
TEST(Korval, WritesToStandardOutputWhatItWouldWriteToAFile) {
    TempDir t;
    t.write("src/a.txt", prose(20000, 5));
    t.write("src/b/c.bin", randomBytes(3000, 6));
    ASSERT_EQ(korval({"a", "-q", t / "file.sfx", t / "src"}).exitCode, 0);
    ProgramRun r = korval({"a", "-", t / "src"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Bytes file = readFile(t / "file.sfx");
    // The string is built from iterators, as an archive may hold zero bytes that would cut a C
    // string short.
    EXPECT_EQ(r.out, std::string(file.begin(), file.end()));
    // What korval tells goes to standard error, out of the archive's way.
    EXPECT_TRUE(has(r.err, "standard output: 2 files")) << r.err;
    // The two sources and file.sfx make three. A file named "-" or a temporary one left behind
    // would be a fourth.
    EXPECT_EQ(filesBelow(t.path()).size(), 3u);
}

// 10,000 files in ten directories: the header and root entry take 12 bytes,
// each directory 7 and 13 a file, 13,007 in all.
void tenThousandFiles(const TempDir& t) {
    char name[32];
    for (int d = 0; d < 10; d++)
        for (int f = 0; f < 1000; f++) {
            std::snprintf(name, sizeof name, "in/d%d/f%03d.txt", d, f);
            // The files are empty, so the size of the archive's directory is the only limit they
            // can meet.
            t.write(name, {});
        }
}

// The whole directory's size and how many files fit, before anything is
// read: not the running total where the limit was passed.
TEST(Korval, TellsWhatTheDirectoryWouldTakeAndHowManyFilesFit) {
    TempDir t;
    tenThousandFiles(t);
    struct Case {
        std::vector<std::string> words;
        const char* refusal;
    };
    // Ten directories take 12 + 10 * 13,007 = 130,082 bytes and nine take 117,075. Five take
    // 65,047, which leaves 488 of the 65,535; the sixth directory's own 7 bytes leave 481, room
    // for exactly 37 files of 13, hence 5,037. The last case keeps those five directories and so
    // is written. It has to stay last, because the update below starts from its archive.
    for (const Case& c :
         {Case{{},
               "the directory of these 10,000 files would take 130,082 bytes, more than the "
               "65,535 an archive can hold; the first 5,037 of them fit"},
          Case{{"-x", "d9"}, "these 9,000 files would take 117,075 bytes"},
          Case{{"-x", "d[5-9]"}, ""}}) {
        std::vector<std::string> args = {"a", "-q", "-0", "--force", t / "out.sfx", t / "in"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        ProgramRun r = korval(args);
        if (*c.refusal == 0) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.err, t / "out.sfx not written: ")) << r.err;
        EXPECT_TRUE(has(r.err, c.refusal)) << r.err;
    }
    // u counts the files kept with those added.
    Bytes was = readFile(t / "out.sfx");
    t.write("more", text("d5\nd6\nd7\nd8\nd9\n")); // each below its own name
    // The archive holds the 5,000 files of d0 to d4 and the list adds the 5,000 of d5 to d9, which
    // makes the same total and the same message as packing all ten at once.
    ProgramRun u = korval({"u", "-q", t / "out.sfx", "-C", t / "in", "-T", t / "more"});
    EXPECT_EQ(u.exitCode, 1);
    EXPECT_TRUE(has(u.err, "these 10,000 files would take 130,082 bytes, more than the 65,535 an "
                           "archive can hold; the first 5,037 of them fit"))
        << u.err;
    EXPECT_EQ(readFile(t / "out.sfx"), was);
    // The 10,000 files, out.sfx and the list "more" make 10,002.
    EXPECT_EQ(filesBelow(t.path()).size(), 10002u) << "a temporary file is left";
}

} // namespace
