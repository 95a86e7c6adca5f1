// korval as a program: its commands, messages and exit codes, and archives
// that the real extractor and `korval x` unpack alike.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "pack/pack_test_support.h"
#include "pack/run_program.h"
#include "pack/storable_names.h"
#include "support/test_name.h"

namespace {

using namespace packtest;

// Each parameter is a whole command line, handed to korval word by word. The case "x -kh a.sfx"
// names an archive that the test doesn't create, so help must come before the archive is opened.
class Help : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Help, PrintsUsageAndSucceeds) {
    ProgramRun r = korval(GetParam());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.starts_with("usage: korval")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, Help,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"a", "--help"},
                                         std::vector<std::string>{"l", "--help"},
                                         std::vector<std::string>{"t", "--help"},
                                         std::vector<std::string>{"x", "--help"},
                                         std::vector<std::string>{"x", "-kh", "a.sfx"}));

// A command line korval cannot make sense of ends with 2, while the tests below expect 1 for a run
// that fails on its files. Standard output must stay empty, so that a pipe behind korval gets no
// text in place of data.
class UsageError : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageError, ExplainsOnStandardError) {
    ProgramRun r = korval(GetParam());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.starts_with("korval: ")) << r.err;
    EXPECT_EQ(r.out, "");
}

// One mistake per case: an unknown command, a without paths, an unknown option, a thread count of
// zero, l without an archive, t with two, and x without one. None of the files named is created
// here, so the words alone must be enough to refuse them.
INSTANTIATE_TEST_SUITE_P(
    Commands, UsageError,
    testing::Values(std::vector<std::string>{"q"}, std::vector<std::string>{"a", "x.exe"},
                    std::vector<std::string>{"a", "-z", "x.exe", "p"},
                    std::vector<std::string>{"a", "--threads", "0", "x.exe", "p"},
                    std::vector<std::string>{"l"}, std::vector<std::string>{"t", "a", "b"},
                    std::vector<std::string>{"x"}));

// Unlike --help, which prints to standard output and succeeds, a bare korval counts as a usage
// error: exit code 2, and the text on standard error.
TEST(Korval, AlonePrintsTheUsageAndFails) {
    ProgramRun r = korval({});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("usage: korval COMMAND")) << r.err;
    // The short form: the commands' names and where to read more.
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    // The exact list of commands is expected, so a new command or another order in the short usage
    // has to be changed here too.
    EXPECT_NE(r.err.find("a, u, d, l, t, x, restub"), std::string::npos) << r.err;
}

// One command and a piece of its output. The pieces keep the punctuation or spaces around the
// number, so that the place where it stands is checked as well as its digits.
struct CountCase {
    const char* what;
    std::vector<std::string> words; // behind korval, in a folder with A.SFX of 1,001 files
    const char* shown;              // on standard output
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }

class Count : public testing::TestWithParam<CountCase> {};

// Counts of files read as sizes do, with a separator of thousands.
TEST_P(Count, IsGroupedByThousands) {
    // The archive is built anew for each case, because some cases replace, update or delete from
    // A.SFX and would change the count for the next one.
    TempDir t;
    // The files are f0 to f1000. With 1,001 of them, a command that touches one still reports
    // 1,000 kept, which needs the separator too; with 1,000 files it would report 999.
    for (int i = 0; i < 1001; i++) t.write("src/f" + std::to_string(i), {});
    ASSERT_EQ(korval({"a", "-q", t / "A.SFX", t / "src"}).exitCode, 0);
    ProgramRun r = korval(GetParam().words, t.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, GetParam().shown)) << r.out;
}

// Updating f1 or deleting F1 leaves 1,001 - 1 = 1,000 files as they were. The update names the
// file as it is on disk, in lower case, and the deletion as the archive stores it, in upper case.
INSTANTIATE_TEST_SUITE_P(
    Korval, Count,
    testing::Values(
        CountCase{"made", {"a", "B.SFX", "src"}, ": 1,001 files, "},
        CountCase{"replaced", {"a", "A.SFX", "src"}, "replaces an archive of 1,001 files"},
        CountCase{"listed", {"l", "A.SFX"}, "          1,001 files\n"},
        CountCase{"tested", {"t", "A.SFX"}, "A.SFX: 1,001 files OK\n"},
        CountCase{"updated", {"u", "A.SFX", "-C", "src", "f1"}, ", 1,000 kept as they were"},
        CountCase{"deleted", {"d", "A.SFX", "F1"}, "1,000 files kept as they were"},
        CountCase{"moved", {"restub", "A.SFX", "--linux", "B.SFX"}, ": 1,001 files behind"}),
    [](const testing::TestParamInfo<CountCase>& i) { return i.param.what; });

// A small tree of every kind: nested directories, an empty file, lower case.
void makeTree(const TempDir& t) {
    // Six files in all. The tests below look for "6 files" in what t and l print, so a file added
    // here changes what they must expect.
    t.write("src/readme.txt", prose(5000, 1));
    t.write("src/empty", {});
    t.write("src/docs/guide.txt", prose(70000, 2));
    t.write("src/docs/old/notes.txt", prose(300, 3));
    t.write("src/bin/data.bin", randomBytes(20000, 4));
    t.write("src/bin/zeros.bin", Bytes(100000, 0));
}

// Every file below `from` is below `to` under its upper-cased path, with the
// same bytes, and nothing else is.
void expectUnpacked(const std::string& from, const std::string& to) {
    // The loop finds files that are missing or differ, and the comparison of the two lists at the
    // end finds files that should not be there.
    std::vector<std::string> want;
    for (const std::string& f : filesBelow(from)) {
        want.push_back(pack::upcased(f));
        EXPECT_EQ(readFile(to + "/" + pack::upcased(f)), readFile(from + "/" + f)) << f;
    }
    // Upper-casing can change the order, so the names are sorted again: "a_" comes before "ab",
    // but "A_" comes after "AB". The comparison relies on filesBelow returning its names sorted.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(filesBelow(to), want);
}

// One archive is read in four ways: run as a program, unpacked by x, checked by t and listed by l.
// The first two must give the same tree as the source.
TEST(Korval, ItsArchivesUnpackByTheirExtractorAndByX) {
    TempDir t;
    makeTree(t);
    ProgramRun a = korval({"a", "-q", t / "tree.exe", t / "src"});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    // With -q a run that succeeds prints nothing on either stream.
    EXPECT_EQ(a.out + a.err, "");
    struct stat st;
    ASSERT_EQ(stat((t / "tree.exe").c_str(), &st), 0);
    // The archive is itself a program, so its owner must be able to execute it; the next step runs
    // it directly.
    EXPECT_EQ(st.st_mode & 0100, 0100u);

    // The extractor gets no arguments and unpacks into its working directory, so it is given an
    // empty one; expectUnpacked would report any other file there.
    std::filesystem::create_directory(t / "run");
    ProgramRun run = runProgram(t / "tree.exe", {}, t / "run");
    EXPECT_EQ(run.exitCode, 6); // the files extracted without error
    expectUnpacked(t / "src", t / "run");

    ProgramRun x = korval({"x", "-q", t / "tree.exe", t / "x"});
    EXPECT_EQ(x.exitCode, 0) << x.err;
    // The extractor upper-cases the destination as well.
    expectUnpacked(t / "src", t.path() + "/X");

    ProgramRun test = korval({"t", t / "tree.exe"});
    EXPECT_EQ(test.exitCode, 0) << test.err;
    EXPECT_NE(test.out.find("6 files OK"), std::string::npos) << test.out;
    ProgramRun list = korval({"l", t / "tree.exe"});
    EXPECT_EQ(list.exitCode, 0);
    // The listing shows paths as they are stored, in upper case and with backslashes, not as they
    // were on disk.
    for (const char* p :
         {"README.TXT", "DOCS\\GUIDE.TXT", "DOCS\\OLD\\NOTES.TXT", "BIN\\ZEROS.BIN"})
        EXPECT_NE(list.out.find(p), std::string::npos) << p;
    EXPECT_NE(list.out.find("6 files"), std::string::npos) << list.out;
}

// Files are packed several at a time, some ahead of others, large ones in
// segments on threads of their own: the archive must not depend on it.
TEST(Korval, ArchiveIsTheSameWhateverTheThreads) {
    TempDir t;
    makeTree(t);
    t.write("src/big/large.txt", prose(700000, 5));       // several segments
    t.write("src/big/noise.bin", randomBytes(300000, 6)); // stored after trying
    // Sizes run from 100 bytes to 100 + 997 * 39 = 38,983, so the files take unequal time to pack
    // and can finish out of order when there are several threads.
    for (int i = 0; i < 40; i++)
        t.write("src/many/f" + std::to_string(i), prose(100 + 997 * i, 7 + i));
    // The run with one thread gives the bytes that the others are compared with.
    ASSERT_EQ(korval({"a", "-q", "--threads", "1", t / "one.exe", t / "src"}).exitCode, 0);
    // The second round replaces the more.exe of the first, and must again give the same bytes.
    for (const char* threads : {"2", "7"}) {
        ProgramRun a = korval({"a", "-q", "--threads", threads, t / "more.exe", t / "src"});
        ASSERT_EQ(a.exitCode, 0) << a.err;
        EXPECT_EQ(readFile(t / "more.exe"), readFile(t / "one.exe")) << threads << " threads";
    }
    // Equal archives could still be equally wrong, so one of them is decoded as well.
    ProgramRun test = korval({"t", t / "one.exe"});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
}

// x hands its words to the extractor's own command line, selection and paths.
TEST(Korval, XSelectsAsTheExtractorDoes) {
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "tree.exe", t / "src"}).exitCode, 0);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"OUT", "DOCS\\*.TXT"},
          std::vector<std::string>{"OUT", "*.TXT", "-r"},
          std::vector<std::string>{"OUT", "R*.*", "*.BIN", "-r"}}) {
        // Both programs get the same words, each in an empty directory of its own. The extractor's
        // result is the reference, and x must leave the same set of files.
        TempDir byRun, byX;
        ProgramRun run = runProgram(t / "tree.exe", words, byRun.path());
        std::vector<std::string> args = {"x", "-q", t / "tree.exe"};
        args.insert(args.end(), words.begin(), words.end());
        ProgramRun x = korval(args, byX.path());
        EXPECT_EQ(x.exitCode, 0) << x.err;
        // Without this, a selection that matched nothing in either run would pass as agreement.
        EXPECT_FALSE(filesBelow(byRun.path()).empty()) << testing::PrintToString(words);
        EXPECT_EQ(filesBelow(byX.path()), filesBelow(byRun.path()))
            << testing::PrintToString(words);
    }
}

// The file exists and can be read, so the refusal must come from its contents; the next test has
// the case of a file that is missing.
TEST(Korval, XRefusesWhatIsNotAnArchive) {
    TempDir t;
    t.write("plain", prose(100, 1));
    ProgramRun x = korval({"x", t / "plain", t / "out"});
    EXPECT_NE(x.exitCode, 0);
    EXPECT_NE(x.err.find("not an archive"), std::string::npos) << x.err;
}

// The commands that select as the extractor does tell why there is no
// archive, as l and t do, rather than take a mistyped name for a bad file.
TEST(Korval, SelectingCommandsTellWhyThereIsNoArchive) {
    TempDir t;
    // The name of the archive stands in a different place among the words: first, behind an
    // option, or before a selection. The message must be the same for each.
    for (std::vector<std::string> args : {std::vector<std::string>{"x", "missing.sfx", "out"},
                                          std::vector<std::string>{"x", "-p", "missing.sfx"},
                                          std::vector<std::string>{"d", "missing.sfx", "A.TXT"}}) {
        ProgramRun r = korval(args, t.path());
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "korval: missing.sfx: No such file or directory\n")
            << testing::PrintToString(args);
    }
    // A failed x must not leave its destination behind with files in it, nor d an archive under
    // the mistyped name.
    EXPECT_TRUE(filesBelow(t.path()).empty());
}

// A word the extractor's command tail would split, or lose so that the next
// word takes its place (an empty destination made "*.TXT" the destination).
TEST(Korval, XRefusesWordsTheCommandTailCannotCarry) {
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "tree.exe", t / "src"}).exitCode, 0);
    // The first list has an empty destination, which would vanish from a command tail; the second
    // has a word with a space, which would arrive as two.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"", "*.TXT"}, std::vector<std::string>{"OUT", "A B"}}) {
        TempDir cwd;
        std::vector<std::string> args = {"x", t / "tree.exe"};
        args.insert(args.end(), words.begin(), words.end());
        ProgramRun x = korval(args, cwd.path());
        EXPECT_EQ(x.exitCode, 1) << testing::PrintToString(words);
        EXPECT_NE(x.err.find("which a DOS command line cannot"), std::string::npos) << x.err;
        // The refusal must come before anything is extracted, even for the words that could have
        // been passed on.
        EXPECT_TRUE(filesBelow(cwd.path()).empty()) << testing::PrintToString(words);
    }
}

// Two faults in one run: a name that cannot be stored, and two names that both become GOOD.TXT in
// upper case. Both must be reported, so korval may not stop at the first.
TEST(Korval, RefusesNamesBeforeWritingAnything) {
    TempDir t;
    t.write("src/good.txt", {1});
    t.write("src/bad|name", {1});
    t.write("src/Good.TXT", {2});
    ProgramRun a = korval({"a", t / "x.exe", t / "src"});
    EXPECT_EQ(a.exitCode, 1);
    EXPECT_NE(a.err.find("src/bad|name"), std::string::npos) << a.err;
    EXPECT_NE(a.err.find("GOOD.TXT"), std::string::npos) << a.err;
    EXPECT_EQ(filesBelow(t.path()).size(), 3u); // no archive, no temporary file
}

// One byte to damage and the complaint expected. Zero counts from the end and means the first byte
// of the trailer, so the first byte of the archive header cannot be chosen.
struct Damage {
    const char* what;
    long offsetFromTrailer; // bytes before the trailer; <0: from the archive header on
    const char* message;
};

class TestCommand : public testing::TestWithParam<Damage> {};

TEST_P(TestCommand, ReportsDamage) {
    TempDir t;
    t.write("src/A.TXT", prose(40000, 7));
    // A stub of known length puts the archive header at stub.size(), from which the negative
    // offsets are counted.
    Bytes stub = elfStub(std::string(40000 - 120, 's'));
    t.write("stub", stub);
    ASSERT_EQ(korval({"a", "-q", "--stub", t / "stub", t / "x.exe", t / "src"}).exitCode, 0);
    Bytes b = readFile(t / "x.exe");
    size_t header = stub.size();
    // The trailer is the last 4 bytes. An offset of 100 gives b.size() - 104, within the packed
    // data; -12 gives the byte 12 behind the start of the header, within the directory.
    size_t at = GetParam().offsetFromTrailer >= 0
                    ? b.size() - 4 - size_t(GetParam().offsetFromTrailer)
                    : header + size_t(-GetParam().offsetFromTrailer);
    // Flipping one bit always changes the byte, whatever it held, which writing a fixed value
    // would not.
    b[at] ^= 0x10;
    t.write("x.exe", b);
    ProgramRun r = korval({"t", t / "x.exe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// Offsets beyond 22 lie in what is stored for A.TXT itself: -(22 + 7) is byte 29 of the archive.
// For the damaged size the message gives 40000, the length the data really decodes to, not the
// altered number.
INSTANTIATE_TEST_SUITE_P(
    Damages, TestCommand,
    // The header and directory take 22 bytes: 8, then the root entry with A.TXT.
    testing::Values(Damage{"directory name", -12, "directory's CRC is wrong"},
                    Damage{"packed byte", 100, "A.TXT"},
                    Damage{"packed CRC", -(22 + 14), "A.TXT: the packed CRC is wrong"},
                    Damage{"unpacked CRC", -(22 + 12), "A.TXT: the unpacked CRC is wrong"},
                    Damage{"unpacked size", -(22 + 7), "A.TXT: it decodes to 40000 bytes"}),
    [](const testing::TestParamInfo<Damage>& i) { return testName(i.param.what); });

TEST(Korval, TheDefaultStubIsTheMolvBesideIt) {
    TempDir t;
    t.write("src/A", {1});
    ASSERT_EQ(korval({"a", "-q", t / "x.exe", t / "src"}).exitCode, 0);
    Bytes molv = readFile(MOLV_PATH), archive = readFile(t / "x.exe");
    // The archive must be longer before the bytes are compared: std::equal reads as many bytes
    // from it as molv has, and would run past the end of a shorter one.
    ASSERT_GT(archive.size(), molv.size());
    EXPECT_TRUE(std::equal(molv.begin(), molv.end(), archive.begin()));
}

// --dos takes MOLV.EXE from beside korval, and says so when there is none.
TEST(Korval, DosTakesTheDosStubBesideIt) {
    TempDir t;
    t.write("src/A", {1});
    // A copy in the test's own folder, so that the test decides which stubs lie beside korval. The
    // same command first fails without MOLV.EXE and then succeeds once it is there.
    korvalCopy(t / "korval");
    ProgramRun missing = runProgram(t / "korval", {"a", "--dos", t / "x.exe", t / "src"}, t.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("MOLV.EXE"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(t / "x.exe"));

    Bytes stub = mzStub("a DOS stub");
    t.write("MOLV.EXE", stub);
    ProgramRun dos =
        runProgram(t / "korval", {"a", "-q", "--dos", t / "x.exe", t / "src"}, t.path());
    EXPECT_EQ(dos.exitCode, 0) << dos.err;
    EXPECT_TRUE(beginsWith(readFile(t / "x.exe"), stub));
}

// Without --stub, korval takes the stub from ../lib/korval relative to its own
// directory, as installed, before the one beside it, as built; it says which,
// and names both places when there is none.
class DefaultStub : public testing::TestWithParam<std::vector<std::string>> {};

// The stub is looked for three times, with one candidate fewer each time: both present, only the
// one beside korval, then none.
TEST_P(DefaultStub, ComesFromTheStubDirectoryBeforeBesideKorval) {
    // The first word of the parameter is the stub's file name; the rest are options for korval,
    // none for the Linux stub.
    const std::string name = GetParam()[0];
    std::vector<std::string> dos(GetParam().begin() + 1, GetParam().end());
    TempDir t;
    t.write("src/A", {1});
    // The marker makes the two stubs differ, so the first bytes of the archive tell which one was
    // taken.
    auto stub = [&](const std::string& marker) {
        return dos.empty() ? elfStub(marker) : mzStub(marker);
    };
    t.write("bin/" + name, stub("beside"));
    t.write("lib/korval/" + name, stub("installed"));
    korvalCopy(t / "bin/korval");
    // The old archive is removed before each run. Otherwise the one from the second run would
    // still be there after the third, which must leave none.
    auto add = [&] {
        std::vector<std::string> args = {"a"};
        args.insert(args.end(), dos.begin(), dos.end());
        args.insert(args.end(), {t / "x.exe", t / "src"});
        std::filesystem::remove(t / "x.exe");
        return runProgram(t / "bin/korval", args, t.path());
    };
    auto begins = [&](const std::string& what) {
        return beginsWith(readFile(t / "x.exe"), stub(what));
    };

    ProgramRun installed = add();
    EXPECT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_TRUE(begins("installed"));
    // std::to_string writes no separator of thousands, so the markers must keep the stubs below
    // 1,000 bytes. The ELF stub for "installed" has 120 + 9 = 129.
    auto size = [&](const std::string& marker) { return std::to_string(stub(marker).size()); };
    EXPECT_TRUE(installed.out.starts_with("stub: " + t / "lib/korval/" + name + " (" +
                                          size("installed") + " bytes)\n"))
        << installed.out;

    std::filesystem::remove(t / ("lib/korval/" + name));
    ProgramRun beside = add();
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_TRUE(begins("beside"));
    EXPECT_TRUE(
        beside.out.starts_with("stub: " + t / "bin/" + name + " (" + size("beside") + " bytes)\n"))
        << beside.out;

    std::filesystem::remove(t / ("bin/" + name));
    ProgramRun none = add();
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find(t / "lib/korval"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find(t / "bin"), std::string::npos) << none.err;
    EXPECT_FALSE(std::filesystem::exists(t / "x.exe"));
}

INSTANTIATE_TEST_SUITE_P(Korval, DefaultStub,
                         testing::Values(std::vector<std::string>{"molv"},
                                         std::vector<std::string>{"MOLV.EXE", "--dos"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& i) {
                             // Only the DOS case has words behind the stub's name, so the length
                             // of the parameter is enough to name the test.
                             return i.param.size() > 1 ? "dos" : "linux";
                         });

TEST(Korval, TellsItsVersion) {
    for (const char* option : {"--version", "-V"}) {
        ProgramRun r = korval({option});
        EXPECT_EQ(r.exitCode, 0);
        // KORVAL_VERSION is joined to the strings around it at compile time, so it must be defined
        // as a string literal, quotes included.
        EXPECT_EQ(r.out, "korval " KORVAL_VERSION "\n");
    }
}

} // namespace
