// korval and its targets: the extractor each one takes, the names its
// archives must have, what korval l says of an archive's extractor, and
// korval targets.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "front/banner.h"
#include "pack/pack_test_support.h"
#include "pack/run_program.h"

namespace {

using namespace packtest;
namespace fs = std::filesystem;

// Runs korval as a separate program in temporary folders and checks its exit code, its messages
// and the files it leaves. Most checks are driven by the table pack::targets(), so a target added
// there is tested without new code here. Tests that control which extractors can be found use a
// copy of korval in bin/ and put made-up programs into lib/korval/ or bin/ before running it,
// while the others call the korval helper. The constant below is the text those made-up programs
// carry to pass for extractors. The last test compares the same table with the documents.
const std::string banner = front::bannerText;

// A copy of korval in bin/ of `t`, with nothing beside it.
std::string korvalAlone(const TempDir& t) { return korvalCopy(t / "bin/korval"); }

// A name the target accepts, so that a test about something else does not fail on the name: a
// target with exeName set refuses x.sfx.
std::string archiveName(const pack::Target& t) { return t.exeName ? "X.EXE" : "x.sfx"; }

class EveryTarget : public testing::TestWithParam<pack::Target> {};

// korval finds each target's extractor by its file name, installed or beside
// it, puts it in front and lists the archive as that target's.
TEST_P(EveryTarget, TakesItsExtractorByNameAndListsTheArchiveAsItsOwn) {
    const pack::Target& target = GetParam();
    TempDir t;
    t.write("src/a.txt", prose(500, 1));
    const std::string k = korvalAlone(t);
    // The extra word makes these bytes differ from a program made of the banner alone, while the
    // banner itself stays in them.
    const Bytes extractor = programFor(target, "installed " + banner);
    t.write(std::string("lib/korval/") + target.extractor, extractor);
    const std::string archive = t / archiveName(target);
    ProgramRun a = runProgram(k, {"a", "--target", target.name, archive, t / "src"}, t.path());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    // This run goes without -q because the stub line is read here. The / binds tighter than the +,
    // so the folder path is built first and the file name is appended to it.
    EXPECT_TRUE(has(a.out, "stub: " + t / "lib/korval/" + target.extractor)) << a.out;
    EXPECT_TRUE(beginsWith(readFile(archive), extractor));
    ProgramRun json = runProgram(k, {"l", "--json", archive}, t.path());
    EXPECT_TRUE(has(json.out, "\"target\":\"" + std::string(target.name) + "\"")) << json.out;
    ProgramRun l = runProgram(k, {"l", archive}, t.path());
    EXPECT_TRUE(has(l.out, archive + ": target " + target.name + " (" + target.label + ")"))
        << l.out;
}

// Behind an extractor DOS runs, the archive is NAME.EXE and holds DOS names;
// behind a Linux one, any name is taken.
TEST_P(EveryTarget, ItsArchivesFollowItsNameRules) {
    const pack::Target& target = GetParam();
    TempDir t;
    t.write("src/a.txt", prose(50, 1));
    // The base has the eight letters DOS allows, but the extension has four where three is the
    // limit, so only the 8.3 rule is broken.
    t.write("long/longname.text", prose(50, 2));
    const std::string k = korvalAlone(t);
    // Here the extractor lies beside korval, while the test above puts it in lib/korval/; between
    // them both places are covered.
    t.write(std::string("bin/") + target.extractor, programFor(target, banner));
    auto add = [&](const std::string& archive, const std::string& path) {
        return runProgram(k, {"a", "-q", "--target", target.name, t / archive, t / path}, t.path());
    };
    // Each call breaks one rule alone: x.sfx with a good stored name, then Y.EXE with a bad one.
    // The message then tells which rule refused it.
    ProgramRun named = add("x.sfx", "src");
    ProgramRun longName = add("Y.EXE", "long");
    if (target.exeName) {
        EXPECT_EQ(named.exitCode, 1);
        EXPECT_TRUE(has(named.err, "does not end in .EXE")) << named.err;
        EXPECT_EQ(longName.exitCode, 1);
        EXPECT_TRUE(has(longName.err, "8.3")) << longName.err;
        EXPECT_FALSE(fs::exists(t / "x.sfx") || fs::exists(t / "Y.EXE"));
    } else {
        EXPECT_EQ(named.exitCode, 0) << named.err;
        EXPECT_EQ(longName.exitCode, 0) << longName.err;
    }
}

// Where the build made no extractor for a target, korval says so and writes
// nothing; restub the same.
TEST_P(EveryTarget, WithoutItsExtractorNothingIsWritten) {
    const pack::Target& target = GetParam();
    TempDir t;
    t.write("src/A.TXT", prose(50, 1));
    const std::string k = korvalAlone(t);
    const std::string archive = t / archiveName(target);
    ProgramRun a = runProgram(k, {"a", "--target", target.name, archive, t / "src"}, t.path());
    EXPECT_EQ(a.exitCode, 1);
    // The message must give the target, the file name wanted and both folders searched, so that a
    // user knows what to put where.
    for (const std::string& part : {std::string("no extractor for ") + target.name,
                                    std::string(target.extractor), t / "lib/korval", t / "bin"})
        EXPECT_TRUE(has(a.err, part)) << part << " in " << a.err;
    EXPECT_FALSE(fs::exists(archive));

    // Written only now, because the first half needs bin/ to hold no extractor. Given by --stub,
    // it makes an archive for restub to start from without any search by target.
    t.write("bin/molv", programFor(*pack::findTarget("linux-x86_64"), banner));
    // Must succeed: without old.sfx, restub could fail for a reason that has nothing to do with
    // the extractor.
    ASSERT_EQ(
        runProgram(k, {"a", "-q", "--stub", t / "bin/molv", t / "old.sfx", t / "src"}, t.path())
            .exitCode,
        0);
    // bin/molv is now a program for linux-x86_64, so the target that could take it as its own is
    // left out; for it the extractor would no longer be missing.
    if (target.format != pack::ExecutableFormat::elf || target.machine != 62) {
        ProgramRun r =
            runProgram(k, {"restub", t / "old.sfx", "--target", target.name, archive}, t.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.err, std::string("no extractor for ") + target.name)) << r.err;
        EXPECT_FALSE(fs::exists(archive));
    }
}

// A file under a target's name that is a program for another is not taken.
TEST_P(EveryTarget, AProgramForAnotherSystemIsNotItsExtractor) {
    const pack::Target& target = GetParam();
    const pack::Target& other =
        *pack::findTarget(target.format == pack::ExecutableFormat::elf ? "dos" : "linux-x86_64");
    TempDir t;
    t.write("src/A.TXT", prose(50, 1));
    const std::string k = korvalAlone(t);
    // The name is right and only the content is wrong, so a refusal shows that korval looks into
    // the file.
    t.write(std::string("bin/") + target.extractor, programFor(other, banner));
    const std::string archive = t / archiveName(target);
    ProgramRun a = runProgram(k, {"a", "--target", target.name, archive, t / "src"}, t.path());
    EXPECT_EQ(a.exitCode, 1);
    EXPECT_TRUE(has(a.err, "is not a")) << a.err;
    EXPECT_FALSE(fs::exists(archive));
}

INSTANTIATE_TEST_SUITE_P(Korval, EveryTarget,
                         testing::ValuesIn(pack::targets().begin(), pack::targets().end()),
                         [](const testing::TestParamInfo<pack::Target>& i) {
                             std::string name = i.param.name;
                             // A test name may not hold a hyphen, so linux-x86_64 becomes
                             // linux_x86_64. Two targets that differ only in - and _ would get the
                             // same name, which gtest rejects.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The extractors this build made are known for what they are.
TEST(Korval, ListsTheTargetOfEachExtractorTheBuildMade) {
    TempDir t;
    t.write("src/A.TXT", prose(50, 1));
    int made = 0;
    for (const pack::Target& target : pack::targets()) {
        const std::string file = std::string(KORVAL_BUILD_DIR) + "/" + target.extractor;
        // A build need not have every cross compiler; a target without its file is passed over,
        // not failed.
        if (!fs::exists(file)) continue;
        made++;
        const std::string archive = t / archiveName(target);
        ASSERT_EQ(korval({"a", "-q", "--target", target.name, archive, t / "src"}).exitCode, 0);
        EXPECT_TRUE(beginsWith(readFile(archive), readFile(file))) << target.name;
        ProgramRun json = korval({"l", "--json", archive});
        EXPECT_TRUE(has(json.out, "\"target\":\"" + std::string(target.name) + "\"")) << json.out;
        // Targets share the archive's name, x.sfx or X.EXE, so it is removed to let the next one
        // start with no file there.
        fs::remove(archive);
    }
    // The default: the build machine's own, molv.
    ASSERT_EQ(korval({"a", "-q", t / "x.sfx", t / "src"}).exitCode, 0);
    EXPECT_TRUE(beginsWith(readFile(t / "x.sfx"), readFile(MOLV_PATH)));
    // The target's name depends on the machine that built it, so the check is only that it is not
    // custom.
    EXPECT_FALSE(has(korval({"l", "--json", t / "x.sfx"}).out, "\"target\":\"custom\""));
    // With no extractor built the loop checks nothing and still passes; the number in the test
    // report shows how many were really compared.
    RecordProperty("extractors", made);
}

// korval itself carries the extractor's banner, since korval x runs it.
TEST(Korval, AnotherProgramInFrontIsCustom) {
    TempDir t;
    t.write("src/A.TXT", prose(50, 1));
    t.write("stub", elfStub("not ours"));
    // One stub lacks the banner and the other has it, so the banner alone must not be enough to
    // name a target.
    for (const std::string& stub : {t / "stub", std::string(KORVAL_PATH)}) {
        ASSERT_EQ(korval({"a", "-q", "--stub", stub, t / "x.sfx", t / "src"}).exitCode, 0);
        EXPECT_TRUE(has(korval({"l", "--json", t / "x.sfx"}).out, "\"target\":\"custom\"")) << stub;
        EXPECT_TRUE(has(korval({"l", t / "x.sfx"}).out,
                        "x.sfx: target custom (none of korval's extractors)"))
            << stub;
        fs::remove(t / "x.sfx");
    }
}

// A stub given with --target must be a program for it.
TEST(Korval, AStubGivenWithATargetMustBeForIt) {
    TempDir t;
    t.write("src/A.TXT", prose(50, 1));
    // The text is not the banner: a stub given by hand need not be one of korval's extractors,
    // only a program for the right machine.
    t.write("arm", programFor(*pack::findTarget("linux-aarch64"), "own build"));
    ProgramRun wrong =
        korval({"a", "--target", "linux-riscv64", "--stub", t / "arm", t / "x.sfx", t / "src"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(has(wrong.err, "is not a program for Linux RISC-V 64")) << wrong.err;
    EXPECT_FALSE(fs::exists(t / "x.sfx"));
    // The same stub and archive name as before with only the target changed, which pins the
    // refusal above on the mismatch.
    ProgramRun right = korval(
        {"a", "-q", "--target", "linux-aarch64", "--stub", t / "arm", t / "x.sfx", t / "src"});
    EXPECT_EQ(right.exitCode, 0) << right.err;
}

// One command line to refuse. The text in what becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores; message is a part of standard error.
struct UsageCase {
    const char* what;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.what; }

class TargetUsage : public testing::TestWithParam<UsageCase> {};

// Exit code 2 stands for a command line that is wrong in itself, against 1 for a command that was
// understood but failed. The restub cases name an x.sfx that does not exist, and the complaint
// must still be about the options.
TEST_P(TargetUsage, IsRefusedAsACommandLineKorvalDoesNotUnderstand) {
    TempDir t;
    t.write("src/A.TXT", prose(50, 1));
    // Run inside the folder, since the cases use relative paths.
    ProgramRun r = korval(GetParam().args, t.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(has(r.err, GetParam().message)) << r.err;
    EXPECT_FALSE(fs::exists(t / "X.EXE"));
}

// The unknown case expects the list to begin with linux-x86_64 and linux-i386, so reordering the
// table changes what it must say.
INSTANTIATE_TEST_SUITE_P(
    Korval, TargetUsage,
    testing::Values(
        UsageCase{"unknown",
                  {"a", "--target", "linux", "X.EXE", "src"},
                  "unknown target 'linux'; the targets: linux-x86_64, linux-i386"},
        UsageCase{"two", {"a", "--dos", "--target", "windows", "X.EXE", "src"}, "give one target"},
        UsageCase{"restub_two",
                  {"restub", "x.sfx", "--target", "dos", "--linux", "X.EXE"},
                  "give one of --target NAME, --dos and --linux"},
        UsageCase{
            "restub_none", {"restub", "x.sfx", "X.EXE"}, "give one of --stub FILE, --target NAME"},
        UsageCase{"targets_with_an_operand", {"targets", "dos"}, "takes no operand"}),
    [](const testing::TestParamInfo<UsageCase>& i) { return i.param.what; });

// restub moves an archive onto any target's extractor, and back.
TEST(Korval, RestubMovesAnArchiveBetweenTargets) {
    TempDir t;
    t.write("src/A.TXT", prose(5000, 1));
    t.write("src/DOCS/B.TXT", prose(7000, 2));
    const std::string k = korvalAlone(t);
    for (const char* name : {"linux-x86_64", "windows", "linux-riscv64"})
        t.write(std::string("bin/") + pack::findTarget(name)->extractor,
                programFor(*pack::findTarget(name), banner));
    ASSERT_EQ(
        runProgram(k, {"a", "-q", "--target", "linux-x86_64", t / "x.sfx", t / "src"}, t.path())
            .exitCode,
        0);
    // Each step takes the archive the last one wrote, x.sfx to X.EXE to r.sfx, so a failure ends
    // the test at once.
    ProgramRun toWindows =
        runProgram(k, {"restub", "-q", t / "x.sfx", "--target", "windows", t / "X.EXE"}, t.path());
    ASSERT_EQ(toWindows.exitCode, 0) << toWindows.err;
    ProgramRun toRiscv = runProgram(
        k, {"restub", "-q", t / "X.EXE", "--target", "linux-riscv64", t / "r.sfx"}, t.path());
    ASSERT_EQ(toRiscv.exitCode, 0) << toRiscv.err;
    for (auto [archive, target] :
         {std::pair{"X.EXE", "windows"}, std::pair{"r.sfx", "linux-riscv64"}}) {
        ProgramRun json = runProgram(k, {"l", "--json", t / archive}, t.path());
        EXPECT_TRUE(has(json.out, std::string("\"target\":\"") + target + "\"")) << json.out;
        EXPECT_EQ(runProgram(k, {"t", "-q", t / archive}, t.path()).exitCode, 0);
    }
    EXPECT_EQ(runProgram(k, {"x", "-q", t / "r.sfx", t / "OUT"}, t.path()).exitCode, 0);
    // prose gives the same text for the same size and seed, so the original is made again for
    // comparison. The source names are in upper case already, which makes the extracted path the
    // same as the source's.
    EXPECT_EQ(readFile(t / "OUT/DOCS/B.TXT"), prose(7000, 2));
}

// korval targets names every target, the file it takes for each or the one
// it looks for, the default, and where it looks.
TEST(Korval, TargetsListsEveryTargetAndItsExtractor) {
    TempDir t;
    const std::string k = korvalAlone(t);
    const Bytes windows = programFor(*pack::findTarget("windows"), banner);
    // Only this extractor is present, so one listing shows both a file that was found and files
    // that were not.
    t.write("lib/korval/molv-windows.exe", windows);
    ProgramRun r = runProgram(k, {"targets"}, t.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const pack::Target& target : pack::targets()) {
        // The newline before and the space after tie the name to the start of a row and to its
        // full length; a name inside another word or path does not count.
        EXPECT_TRUE(has(r.out, std::string("\n") + target.name + " ")) << target.name;
        EXPECT_TRUE(has(r.out, target.label)) << target.label;
    }
    EXPECT_TRUE(
        has(r.out, std::to_string(windows.size()) + "  " + t / "lib/korval/molv-windows.exe\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "not found: MOLV.EXE\n")) << r.out;
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    // Null where the machine has no Linux target; the default is then not checked. Otherwise it is
    // a Linux extractor, which this test never writes, so it must be reported as not found.
    if (const pack::Target* host = pack::linuxTarget(u.machine)) {
        EXPECT_TRUE(has(r.out, "not found: " + std::string(host->extractor) + " (the default)\n"))
            << r.out;
    }
    EXPECT_TRUE(has(r.out, "looked for in " + t / "lib/korval" + ", then in " + t / "bin"))
        << r.out;
}

// The README and the man page show the table as korval has it.
TEST(Korval, TheDocumentsShowEveryTarget) {
    // A file that cannot be opened reads as an empty string, and then every row below is reported
    // missing.
    auto read = [](const std::string& path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    // A hyphen as roff wants it in a name.
    auto escaped = [](const std::string& s) {
        std::string e;
        for (char c : s) {
            // The backslash goes in ahead of the hyphen: linux-x86_64 becomes linux\-x86_64.
            if (c == '-') e += '\\';
            e += c;
        }
        return e;
    };
    const std::string readme = read(KORVAL_SOURCE_DIR "/README.md");
    const std::string man = read(KORVAL_SOURCE_DIR "/man/korval.1");
    for (const pack::Target& t : pack::targets()) {
        const std::string name = t.name, label = t.label, file = t.extractor;
        // The whole row is matched, spaces and line end included, so a changed label or file name
        // in the table fails here until both documents follow.
        std::string row = std::string("| `") + name + "` | " + label + " | `" + file + "` |\n";
        EXPECT_TRUE(has(readme, row)) << row;
        // In the man page the columns are parted by tabs, and the name and file are bold with
        // their hyphens escaped; the label is expected exactly as the table has it.
        row = std::string("\\fB") + escaped(name) + "\\fR\t" + label + "\t\\fB" + escaped(file) +
              "\\fR\n";
        EXPECT_TRUE(has(man, row)) << row;
    }
}

} // namespace
