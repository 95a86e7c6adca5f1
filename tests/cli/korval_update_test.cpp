// korval u, d and restub: what they change, and that every file they leave
// alone keeps its packed entry byte for byte, whatever the level asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "format/directory.h"
#include "pack/archive_reader.h"
#include "pack/pack_test_support.h"
#include "pack/run_program.h"
#include "pack/storable_names.h"
#include "support/test_archive.h"

namespace {

using namespace packtest;

// Each file's packed entry, header and data, by stored path.
std::map<std::string, Bytes> entries(const std::string& archive) {
    pack::Archive a(archive);
    std::map<std::string, Bytes> m;
    for (const pack::ArchivedFile& f : a.files()) m[f.path] = entryBytes(a, f);
    return m;
}

// Packed files of every kind: text that packs, noise that is stored, and
// levels of directories.
void makeTree(const TempDir& t) {
    t.write("src/readme.txt", prose(5000, 1));
    t.write("src/zeros.bin", Bytes(100000, 0));
    t.write("src/docs/guide.txt", prose(70000, 2));
    t.write("src/docs/old/notes.txt", prose(300, 3));
    t.write("src/bin/data.bin", randomBytes(20000, 4));
}

// What the archive's own extractor writes, by upper-cased path.
std::map<std::string, Bytes> runOf(const std::string& archive, const TempDir& t) {
    std::filesystem::create_directory(t / "run");
    ProgramRun r = runProgram(archive, {}, t / "run");
    EXPECT_GT(r.exitCode, 0) << r.out;
    std::map<std::string, Bytes> files;
    for (const std::string& f : filesBelow(t / "run")) files[f] = readFile(t / ("run/" + f));
    std::filesystem::remove_all(t / "run");
    return files;
}

struct UpdateCase {
    const char* what;
    std::map<std::string, std::string> files; // below new/, with their text
    std::vector<std::string> replaced;        // stored paths
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.what; }

class Update : public testing::TestWithParam<UpdateCase> {};

TEST_P(Update, ChangesOnlyWhatItIsGiven) {
    TempDir t;
    makeTree(t);
    for (const auto& [name, text] : GetParam().files) t.write("new/" + name, packtest::text(text));
    ASSERT_EQ(korval({"a", "-q", "-9", t / "x.sfx", t / "src"}).exitCode, 0);
    std::map<std::string, Bytes> before = entries(t / "x.sfx");

    // Stored at -0: an untouched file packed anew would change its bytes.
    ProgramRun u = korval({"u", "-0", t / "x.sfx", t / "new"});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    EXPECT_TRUE(has(u.out, std::to_string(GetParam().files.size() - GetParam().replaced.size()) +
                               (GetParam().files.size() - GetParam().replaced.size() == 1
                                    ? " file added, "
                                    : " files added, ") +
                               std::to_string(GetParam().replaced.size()) + " replaced"))
        << u.out;
    std::map<std::string, Bytes> after = entries(t / "x.sfx");
    for (const auto& [path, entry] : before) {
        bool replaced = std::count(GetParam().replaced.begin(), GetParam().replaced.end(), path);
        EXPECT_TRUE(after.count(path)) << path;
        if (!replaced) {
            EXPECT_EQ(after[path], entry) << path;
        }
    }
    EXPECT_EQ(after.size(), before.size() + GetParam().files.size() - GetParam().replaced.size());

    // The archive runs, and holds the new files over the old tree.
    std::map<std::string, Bytes> want;
    for (const std::string& f : filesBelow(t / "src"))
        want[pack::upcased(f)] = readFile(t / ("src/" + f));
    for (const auto& [name, text] : GetParam().files)
        want[pack::upcased(name)] = packtest::text(text);
    EXPECT_EQ(runOf(t / "x.sfx", t), want);
    EXPECT_EQ(korval({"t", "-q", t / "x.sfx"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Update,
    testing::Values(UpdateCase{"added_to_the_root", {{"extra.txt", "an extra file"}}, {}},
                    UpdateCase{"replacing", {{"readme.txt", "read me now"}}, {"README.TXT"}},
                    UpdateCase{"in_a_directory",
                               {{"docs/guide.txt", "a shorter guide"}, {"docs/new.txt", "new"}},
                               {"DOCS\\GUIDE.TXT"}},
                    UpdateCase{"in_a_new_directory", {{"fresh/deep/f.txt", "deep"}}, {}}),
    [](const testing::TestParamInfo<UpdateCase>& i) { return i.param.what; });

struct DeleteCase {
    const char* what;
    std::vector<std::string> specs;
    std::vector<std::string> deleted;
    int exitCode;
    const char* message = ""; // a part of standard error
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.what; }

class Delete : public testing::TestWithParam<DeleteCase> {};

TEST_P(Delete, RemovesWhatTheSpecsSelectAndKeepsTheRest) {
    TempDir t;
    makeTree(t);
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    std::map<std::string, Bytes> before = entries(t / "x.sfx");
    Bytes whole = readFile(t / "x.sfx");
    std::vector<std::string> args = {"d", t / "x.sfx"};
    args.insert(args.end(), GetParam().specs.begin(), GetParam().specs.end());
    ProgramRun d = korval(args);
    EXPECT_EQ(d.exitCode, GetParam().exitCode) << d.err;
    EXPECT_TRUE(has(d.err, GetParam().message)) << d.err;
    if (GetParam().deleted.empty()) {
        EXPECT_EQ(readFile(t / "x.sfx"), whole);
        return;
    }
    std::map<std::string, Bytes> after = entries(t / "x.sfx");
    for (const std::string& gone : GetParam().deleted) {
        EXPECT_FALSE(after.count(gone)) << gone;
        EXPECT_TRUE(has(d.out, "deleting " + gone + "\n")) << d.out;
        before.erase(gone);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(korval({"t", "-q", t / "x.sfx"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Delete,
    testing::Values(
        DeleteCase{"one_file", {"README.TXT"}, {"README.TXT"}, 0},
        DeleteCase{"by_a_lower_case_path", {"docs\\old\\notes.txt"}, {"DOCS\\OLD\\NOTES.TXT"}, 0},
        DeleteCase{"wildcards_in_a_directory", {"DOCS\\*.*"}, {"DOCS\\GUIDE.TXT"}, 0},
        DeleteCase{"reaching_into_directories",
                   {"*.TXT", "-r"},
                   {"README.TXT", "DOCS\\GUIDE.TXT", "DOCS\\OLD\\NOTES.TXT"},
                   0},
        // The option ahead of the SPECs takes none of them away.
        DeleteCase{"option_first", {"-r", "*.BIN"}, {"ZEROS.BIN", "BIN\\DATA.BIN"}, 0},
        DeleteCase{"one_spec_matching_nothing", {"NOSUCH", "ZEROS.BIN"}, {"ZEROS.BIN"}, 1},
        DeleteCase{"nothing_matched", {"NOSUCH.TXT"}, {}, 1},
        // A directory's files and all below it, as a SPEC reads, not every
        // file of the archive as the extractor's empty name part would.
        DeleteCase{"a_directory", {"DOCS\\"}, {"DOCS\\GUIDE.TXT", "DOCS\\OLD\\NOTES.TXT"}, 0},
        DeleteCase{
            "a_directory_with_a_slash", {"docs/"}, {"DOCS\\GUIDE.TXT", "DOCS\\OLD\\NOTES.TXT"}, 0},
        DeleteCase{"a_deeper_directory", {"docs\\old\\"}, {"DOCS\\OLD\\NOTES.TXT"}, 0},
        DeleteCase{"a_directory_matching_nothing",
                   {"NOSUCH\\", "ZEROS.BIN"},
                   {"ZEROS.BIN"},
                   1,
                   "NOSUCH\\ matches no file"},
        // Everything only when asked for plainly.
        DeleteCase{"everything_by_several_specs",
                   {"*.*", "DOCS\\", "BIN\\"},
                   {},
                   1,
                   "the SPECs select every file of the archive; --all deletes them all"},
        DeleteCase{"everything_by_the_root", {"\\"}, {}, 1, "--all deletes them all"},
        DeleteCase{
            "everything_asked_for",
            {"--all"},
            {"README.TXT", "ZEROS.BIN", "BIN\\DATA.BIN", "DOCS\\GUIDE.TXT", "DOCS\\OLD\\NOTES.TXT"},
            0},
        DeleteCase{
            "everything_by_every_name_everywhere",
            {"*.*", "-r"},
            {"README.TXT", "ZEROS.BIN", "BIN\\DATA.BIN", "DOCS\\GUIDE.TXT", "DOCS\\OLD\\NOTES.TXT"},
            0}),
    [](const testing::TestParamInfo<DeleteCase>& i) { return i.param.what; });

// An archive whose records share an entry: d tells what it did, which is
// nothing.
TEST(Korval, DeleteFromADamagedArchiveSaysItIsLeftAsItWas) {
    TempDir t;
    using namespace testarchive;
    Bytes b = archive(elfStub("molv"), {{"",
                                         {{"A.TXT", stored(packtest::text("aaaa"))},
                                          {"B.TXT", stored(packtest::text("bbbb"))}}}});
    // B.TXT's record points at A.TXT's entry.
    const std::string a = std::string("A.TXT") + '\0', bName = std::string("B.TXT") + '\0';
    auto from = std::search(b.begin(), b.end(), a.begin(), a.end()) + std::ptrdiff_t(a.size());
    auto into =
        std::search(b.begin(), b.end(), bName.begin(), bName.end()) + std::ptrdiff_t(bName.size());
    std::copy_n(from, 4, into);
    t.write("x.sfx", b);
    ProgramRun d = korval({"d", t / "x.sfx", "A.TXT"});
    EXPECT_EQ(d.exitCode, 1);
    EXPECT_TRUE(has(d.err, t / "x.sfx: damaged: members overlap: A.TXT and B.TXT; nothing deleted, "
                               "the archive is left as it was"))
        << d.err;
    EXPECT_FALSE(has(d.err, "extracted")) << d.err;
    EXPECT_EQ(readFile(t / "x.sfx"), b);
}

// The temporary file grows past the size limit: the write fails half-way,
// and the old archive stays as it was, with nothing left beside it.
TEST(Korval, UpdateFailingHalfWayLeavesTheOldArchive) {
    TempDir t;
    t.write("src/a.txt", prose(3000, 5));
    t.write("new/big.bin", randomBytes(3 << 20, 6));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    Bytes before = readFile(t / "x.sfx");
    ProgramRun u = runProgram(
        "/bin/bash", {"-c", "ulimit -f 1024; exec \"$0\" u -1 x.sfx new", KORVAL_PATH}, t.path());
    EXPECT_NE(u.exitCode, 0) << u.err; // the signal of the limit ends it
    EXPECT_EQ(u.out, "");
    EXPECT_EQ(readFile(t / "x.sfx"), before);
    EXPECT_EQ(filesBelow(t.path()),
              (std::vector<std::string>{"new/big.bin", "src/a.txt", "x.sfx"}));
}

// A file whose packed header is broken cannot be copied; it can be replaced
// or deleted, which mends the archive.
TEST(Korval, UpdateCopiesNothingItCannotVouchFor) {
    TempDir t;
    Bytes bad = testarchive::stored(text("bad"));
    bad[1] = 'Z';
    t.write("x.sfx",
            testarchive::archive(
                elfStub("molv"),
                {{"", {{"BAD.TXT", bad}, {"GOOD.TXT", testarchive::stored(text("good"))}}}}));
    Bytes damaged = readFile(t / "x.sfx");
    t.write("new/extra.txt", text("extra"));
    t.write("fix/bad.txt", text("mended"));

    ProgramRun add = korval({"u", "-q", t / "x.sfx", t / "new"});
    EXPECT_EQ(add.exitCode, 1);
    EXPECT_TRUE(has(add.err, "damaged: BAD.TXT has no packed header")) << add.err;
    EXPECT_EQ(readFile(t / "x.sfx"), damaged);

    ProgramRun fix = korval({"u", "-q", t / "x.sfx", t / "fix"});
    EXPECT_EQ(fix.exitCode, 0) << fix.err;
    EXPECT_EQ(korval({"t", "-q", t / "x.sfx"}).exitCode, 0);

    t.write("y.sfx", damaged);
    ProgramRun d = korval({"d", "-q", t / "y.sfx", "BAD.TXT"});
    EXPECT_EQ(d.exitCode, 0) << d.err;
    EXPECT_EQ(storedPaths(t / "y.sfx"), std::vector<std::string>{"GOOD.TXT"});
}

// A named pipe is no archive that can be replaced; opened for reading it
// would wait for a writer.
TEST(Korval, UpdateAndDeleteRefuseAFifoWithoutWaiting) {
    TempDir t;
    t.write("new/a.txt", text("a"));
    ASSERT_EQ(mkfifo((t / "x.sfx").c_str(), 0600), 0);
    for (std::vector<std::string> args : {std::vector<std::string>{"u", "x.sfx", "new"},
                                          std::vector<std::string>{"d", "x.sfx", "A.TXT"}}) {
        ProgramRun r = korval(args, t.path());
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(has(r.err, "x.sfx: not an archive (not a file)")) << r.err;
    }
    EXPECT_EQ(filesBelow(t.path()), std::vector<std::string>{"new/a.txt"});
}

TEST(Korval, UpdateRefusesNamesTheArchiveCannotHold) {
    TempDir t;
    t.write("src/notes", text("a file"));
    t.write("src2/readme.txt", text("read me"));
    t.write("new/notes/a.txt", text("below a file"));
    t.write("new/longname.text", text("long"));
    t.write("stub", mzStub("DOS"));
    ASSERT_EQ(korval({"a", "-q", "--stub", t / "stub", t / "X.EXE", t / "src"}).exitCode, 0);
    Bytes before = readFile(t / "X.EXE");
    ProgramRun u = korval({"u", "-q", t / "X.EXE", t / "new"});
    EXPECT_EQ(u.exitCode, 1);
    // Behind a DOS extractor, DOS names only.
    EXPECT_TRUE(has(u.err, "\"longname.text\" is not a DOS 8.3 name")) << u.err;
    EXPECT_EQ(readFile(t / "X.EXE"), before);

    std::filesystem::remove(t / "new/longname.text");
    ProgramRun below = korval({"u", "-q", t / "X.EXE", t / "new"});
    EXPECT_EQ(below.exitCode, 1);
    EXPECT_TRUE(has(below.err, "stored as NOTES\\A.TXT, below NOTES, a file of the archive"))
        << below.err;
    ProgramRun skipped =
        korval({"u", "-q", "--skip-unstorable", t / "X.EXE", t / "new", t / "src2"});
    EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
    EXPECT_TRUE(has(skipped.err, "warning: " + t / "new/notes/a.txt")) << skipped.err;
    EXPECT_EQ(storedPaths(t / "X.EXE"), (std::vector<std::string>{"NOTES", "README.TXT"}));
}

// An archive holding a file NOTES beside the directory NOTES\ (made
// elsewhere): the file that would replace NOTES\A.TXT cannot be stored below
// the file NOTES, and left out, it replaces nothing.
TEST(Korval, UpdateKeepsWhatAFileLeftOutWouldHaveReplaced) {
    TempDir t;
    using namespace testarchive;
    t.write("x.sfx",
            archive(elfStub("molv"), {{"", {{"NOTES", stored(packtest::text("notes"))}}},
                                      {"NOTES\\", {{"A.TXT", stored(packtest::text("old a"))}}}}));
    std::map<std::string, Bytes> before = entries(t / "x.sfx");
    t.write("new/notes/a.txt", packtest::text("new a"));
    ProgramRun u = korval({"u", "--skip-unstorable", t / "x.sfx", t / "new"});
    EXPECT_EQ(u.exitCode, 0) << u.err;
    EXPECT_TRUE(has(u.err, "below NOTES, a file of the archive; left out")) << u.err;
    EXPECT_TRUE(has(u.out, ": 0 files added, 0 replaced, 2 kept as they were; 2 files")) << u.out;
    EXPECT_EQ(entries(t / "x.sfx"), before);
}

// A member as the directory holds it: the name of its entry, its own name
// and its packed entry.
struct Member {
    std::string dirName, name;
    Bytes entry;
    bool operator==(const Member& m) const {
        return dirName == m.dirName && name == m.name && entry == m.entry;
    }
};

void PrintTo(const Member& m, std::ostream* os) {
    *os << "{" << pack::printableName(m.dirName) << " | " << pack::printableName(m.name) << ", "
        << m.entry.size() << " bytes}";
}

// Every member in directory order, read from the directory bytes themselves.
std::vector<Member> members(const std::string& archive) {
    pack::Archive a(archive);
    DirectoryView dir = {const_cast<uint8_t*>(a.directory())};
    std::vector<Member> m;
    size_t file = 0;
    for (uint16_t e = format::firstEntry; e != a.dirSize(); e = format::nextEntry(dir, e)) {
        std::string dirName = reinterpret_cast<const char*>(a.directory() + format::entryName(e));
        for (uint16_t at = format::firstRecord(dir, e); !format::recordsOver(dir, at);) {
            format::FileRecord r = format::readRecord(dir, at);
            at = r.next;
            m.push_back({dirName, reinterpret_cast<const char*>(a.directory() + r.fileName),
                         entryBytes(a, a.files().at(file++))});
        }
    }
    return m;
}

struct MembersCase {
    const char* what;
    std::vector<testarchive::Entry> entries; // with DEL.TXT in the root, which d deletes
};

void PrintTo(const MembersCase& c, std::ostream* os) { *os << c.what; }

class EveryMember : public testing::TestWithParam<MembersCase> {};

// Archives made elsewhere, whose members a stored path alone does not tell
// apart: restub, u and d carry each one with the entry and the name it had,
// so that the extractor does with it what it did before.
TEST_P(EveryMember, KeepsItsDirectoryAndName) {
    TempDir t;
    t.write("x.sfx", testarchive::archive(elfStub("molv"), GetParam().entries));
    const std::vector<Member> before = members(t / "x.sfx");
    t.write("new/new.txt", packtest::text("new"));

    ProgramRun restub = korval({"restub", t / "x.sfx", "--linux", t / "r.sfx"});
    ASSERT_EQ(restub.exitCode, 0) << restub.err;
    EXPECT_EQ(members(t / "r.sfx"), before);

    ProgramRun d = korval({"d", t / "r.sfx", "DEL.TXT"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    std::vector<Member> want = before;
    want.erase(std::remove_if(want.begin(), want.end(),
                              [](const Member& m) { return m.dirName + m.name == "DEL.TXT"; }),
               want.end());
    EXPECT_EQ(members(t / "r.sfx"), want);

    ProgramRun u = korval({"u", "-0", t / "r.sfx", t / "new"});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    std::vector<Member> now = members(t / "r.sfx");
    auto added = std::find_if(now.begin(), now.end(), [](const Member& m) {
        return m.dirName.empty() && m.name == "NEW.TXT";
    });
    ASSERT_NE(added, now.end());
    now.erase(added);
    EXPECT_EQ(now, want);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, EveryMember,
    testing::Values(
        // A file of the root named as a directory: its name is not empty.
        MembersCase{"file_named_with_a_closing_backslash",
                    {{"",
                      {{"A\\", testarchive::stored(packtest::text("a"))},
                       {"B.TXT", testarchive::stored(packtest::text("b"))},
                       {"DEL.TXT", testarchive::stored(packtest::text("d"))}}}}},
        // Refused by the extractor, which creates no X; not to be moved into X\.
        MembersCase{"backslash_inside_a_file_name",
                    {{"",
                      {{"X\\Y", testarchive::stored(packtest::text("xy"))},
                       {"DEL.TXT", testarchive::stored(packtest::text("d"))}}}}},
        MembersCase{"directory_before_the_root",
                    {{"A\\", {{"F.TXT", testarchive::stored(packtest::text("f"))}}},
                     {"",
                      {{"B.TXT", testarchive::stored(packtest::text("b"))},
                       {"DEL.TXT", testarchive::stored(packtest::text("d"))}}}}},
        MembersCase{"directory_without_its_backslash",
                    {{"", {{"DEL.TXT", testarchive::stored(packtest::text("d"))}}},
                     {"A", {{"B.TXT", testarchive::stored(packtest::text("ab"))}}}}}),
    [](const testing::TestParamInfo<MembersCase>& i) { return i.param.what; });

struct ReplacedCase {
    const char* what;
    std::vector<std::string> words; // in the test folder, which holds x.sfx, y.sfx and new/
    const char* replaced;           // the file written anew, which was there before
};

void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.what; }

class Replaced : public testing::TestWithParam<ReplacedCase> {};

ino_t inodeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// The archive that takes another's place takes its permissions too: a
// private archive stays private, whichever command writes it.
TEST_P(Replaced, KeepsTheModeOfTheFileItReplaces) {
    const ReplacedCase& c = GetParam();
    TempDir t;
    makeTree(t);
    t.write("new/n.txt", packtest::text("new"));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    ASSERT_EQ(korval({"a", "-q", t / "y.sfx", t / "new"}).exitCode, 0);
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0751)}) {
        ASSERT_EQ(chmod((t / c.replaced).c_str(), mode), 0);
        const ino_t before = inodeOf(t / c.replaced);
        ProgramRun r = korval(c.words, t.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(inodeOf(t / c.replaced), before) << "not written anew";
        EXPECT_EQ(modeOf(t / c.replaced), mode) << std::oct << mode;
        if (std::string(c.what) == "delete") {
            ASSERT_EQ(korval({"u", "-q", t / "x.sfx", "-C", t / "src", "readme.txt"}).exitCode, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Korval, Replaced,
    testing::Values(ReplacedCase{"add", {"a", "-q", "x.sfx", "new"}, "x.sfx"},
                    ReplacedCase{"update", {"u", "-q", "x.sfx", "new"}, "x.sfx"},
                    ReplacedCase{"delete", {"d", "-q", "x.sfx", "README.TXT"}, "x.sfx"},
                    ReplacedCase{"restub", {"restub", "-q", "x.sfx", "--linux", "y.sfx"}, "y.sfx"}),
    [](const testing::TestParamInfo<ReplacedCase>& i) { return i.param.what; });

// Root may give the new file the old one's owner and group, and does.
TEST(Korval, UpdateKeepsTheOwnerAndGroupWhereItMay) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    TempDir t;
    t.write("src/a.txt", packtest::text("a"));
    t.write("new/b.txt", packtest::text("b"));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    ASSERT_EQ(chown((t / "x.sfx").c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod((t / "x.sfx").c_str(), 0750), 0);
    ASSERT_EQ(korval({"u", "-q", t / "x.sfx", t / "new"}).exitCode, 0);
    struct stat st;
    ASSERT_EQ(stat((t / "x.sfx").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// u and d through a symbolic link change the archive it leads to, which
// stays where it is, and leave the link a link; the temporary file lies
// beside the archive, not beside the link.
TEST(Korval, UpdateAndDeleteThroughALinkChangeTheArchiveItLeadsTo) {
    TempDir t;
    makeTree(t);
    t.write("new/n.txt", packtest::text("new"));
    std::filesystem::create_directories(t / "links");
    std::filesystem::create_directories(t / "store");
    ASSERT_EQ(korval({"a", "-q", t / "store/x.sfx", t / "src"}).exitCode, 0);
    std::filesystem::create_symlink("../store/x.sfx", t / "links/LINK.SFX");
    ProgramRun u = korval({"u", "-q", t / "links/LINK.SFX", t / "new"});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    ProgramRun d = korval({"d", "-q", t / "links/LINK.SFX", "README.TXT"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    EXPECT_TRUE(std::filesystem::is_symlink(t / "links/LINK.SFX"));
    EXPECT_EQ(std::filesystem::read_symlink(t / "links/LINK.SFX"), "../store/x.sfx");
    std::vector<std::string> paths = storedPaths(t / "store/x.sfx");
    EXPECT_TRUE(std::count(paths.begin(), paths.end(), "N.TXT")) << paths.size();
    EXPECT_FALSE(std::count(paths.begin(), paths.end(), "README.TXT"));
    EXPECT_EQ(namesIn(t / "links"), std::vector<std::string>{"LINK.SFX"});
    EXPECT_EQ(namesIn(t / "store"), std::vector<std::string>{"x.sfx"});
}

// A link that leads to no file is refused, not replaced by an archive (u
// finds no archive there, a says so).
TEST(Korval, ALinkToNothingIsRefused) {
    TempDir t;
    t.write("new/n.txt", packtest::text("new"));
    std::filesystem::create_symlink("gone.sfx", t / "LINK.SFX");
    for (const char* command : {"a", "u"}) {
        ProgramRun r = korval({command, "-q", t / "LINK.SFX", t / "new"});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_TRUE(std::filesystem::is_symlink(t / "LINK.SFX")) << command;
        EXPECT_EQ(namesIn(t.path()), (std::vector<std::string>{"LINK.SFX", "new"}));
        if (std::string(command) == "a") {
            EXPECT_TRUE(has(r.err, "LINK.SFX: a symbolic link that leads to no file")) << r.err;
        }
    }
}

// An archive of two names: the one given gets the new archive, the other
// keeps the old one, and korval says so.
TEST(Korval, UpdateOfAHardLinkedArchiveSaysTheOtherNameKeepsTheOld) {
    TempDir t;
    makeTree(t);
    t.write("new/n.txt", packtest::text("new"));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    ASSERT_EQ(link((t / "x.sfx").c_str(), (t / "other.sfx").c_str()), 0);
    const Bytes before = readFile(t / "x.sfx");
    ProgramRun u = korval({"u", "-q", t / "x.sfx", t / "new"});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    EXPECT_EQ(u.err, "korval: warning: " + t / "x.sfx" +
                         ": it had 1 other name (a hard link), which keeps the old archive\n");
    EXPECT_EQ(readFile(t / "other.sfx"), before);
    EXPECT_NE(readFile(t / "x.sfx"), before);
}

// Onto another extractor and back: the entries move as they are, the
// offsets follow the extractor's size, and the result runs.
TEST(Korval, RestubMovesAnArchiveBothWays) {
    TempDir t;
    makeTree(t);
    t.write("dos-stub", mzStub(std::string(3000, 'D')));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    std::map<std::string, Bytes> packed = entries(t / "x.sfx");

    ProgramRun toDos = korval({"restub", t / "x.sfx", "--stub", t / "dos-stub", t / "X.EXE"});
    ASSERT_EQ(toDos.exitCode, 0) << toDos.err;
    Bytes dos = readFile(t / "X.EXE"), stub = readFile(t / "dos-stub");
    EXPECT_TRUE(beginsWith(dos, stub));
    EXPECT_EQ(pack::Archive(t / "X.EXE").headerOffset(), stub.size());
    EXPECT_EQ(entries(t / "X.EXE"), packed);
    EXPECT_EQ(korval({"t", "-q", t / "X.EXE"}).exitCode, 0);

    ProgramRun back = korval({"restub", t / "X.EXE", "--linux", t / "back.sfx"});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(readFile(t / "back.sfx"), readFile(t / "x.sfx"));
    std::map<std::string, Bytes> want;
    for (const std::string& f : filesBelow(t / "src"))
        want[pack::upcased(f)] = readFile(t / ("src/" + f));
    EXPECT_EQ(runOf(t / "back.sfx", t), want);
}

// Onto DOS, what DOS could not create is left out when asked, a line each;
// the rest moves as it is.
TEST(Korval, RestubLeavesOutWhatTheNewExtractorCouldNotCreate) {
    TempDir t;
    makeTree(t);
    t.write("src/longname.text", prose(100, 5));
    t.write("src/docs/old.notes/a.txt", prose(100, 6));
    t.write("dos-stub", mzStub("DOS"));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    std::map<std::string, Bytes> packed = entries(t / "x.sfx");
    ProgramRun r = korval(
        {"restub", "-q", "--skip-unstorable", t / "x.sfx", "--stub", t / "dos-stub", t / "X.EXE"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "korval: warning: LONGNAME.TEXT: the name \"LONGNAME.TEXT\" is not a DOS 8.3 "
                     "name; left out\n"
                     "korval: warning: DOCS\\OLD.NOTES\\A.TXT: the name \"OLD.NOTES\" is not a "
                     "DOS 8.3 name; left out\n"
                     "korval: warning: 2 paths left out: they cannot be stored\n");
    packed.erase("LONGNAME.TEXT");
    packed.erase("DOCS\\OLD.NOTES\\A.TXT");
    EXPECT_EQ(entries(t / "X.EXE"), packed);
}

struct RestubCase {
    const char* what;
    std::vector<std::string> args; // in the test folder, which holds x.sfx
    int exitCode;
    const char* message;
};

void PrintTo(const RestubCase& c, std::ostream* os) { *os << c.what; }

class RestubRefusal : public testing::TestWithParam<RestubCase> {};

TEST_P(RestubRefusal, WritesNothing) {
    TempDir t;
    t.write("src/longname.text", prose(100, 1));
    t.write("dos-stub", mzStub("DOS"));
    t.write("text", prose(100, 2));
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    std::vector<std::string> before = filesBelow(t.path());
    ProgramRun r = korval(GetParam().args, t.path());
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_TRUE(has(r.err, GetParam().message)) << r.err;
    EXPECT_EQ(filesBelow(t.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Korval, RestubRefusal,
    testing::Values(
        RestubCase{"dos_program_name",
                   {"restub", "x.sfx", "--stub", "dos-stub", "dos.sfx"},
                   1,
                   "does not end in .EXE"},
        RestubCase{"stored_names_dos_cannot_create",
                   {"restub", "x.sfx", "--stub", "dos-stub", "X.EXE"},
                   1,
                   "LONGNAME.TEXT: the name \"LONGNAME.TEXT\" is not a DOS 8.3 name"},
        // An archive of files never becomes one of none unasked, as under korval a.
        RestubCase{"every_file_left_out",
                   {"restub", "--skip-unstorable", "x.sfx", "--stub", "dos-stub", "X.EXE"},
                   1,
                   "X.EXE not written: every file is left out, none to store"},
        RestubCase{"stub_that_is_no_program",
                   {"restub", "x.sfx", "--stub", "text", "y.sfx"},
                   1,
                   "cannot run an archive"},
        RestubCase{"not_an_archive", {"restub", "text", "--linux", "y.sfx"}, 1, "not an archive"},
        RestubCase{"over_a_file_that_is_no_archive",
                   {"restub", "x.sfx", "--linux", "text"},
                   1,
                   "text: exists and is not an archive"},
        RestubCase{"two_extractors",
                   {"restub", "x.sfx", "--dos", "--linux", "Y.EXE"},
                   2,
                   "give one of --target NAME, --dos and --linux"}),
    [](const testing::TestParamInfo<RestubCase>& i) { return i.param.what; });

} // namespace
