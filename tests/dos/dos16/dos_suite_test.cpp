// MOLV.EXE under DOSBox, checked against the Linux build: every case of the
// table (support/extractor_cases.h) has its self-extracting file made twice
// from the same archive, once behind MOLV.EXE (or a Windows extractor, whose
// DOS part must run as MOLV.EXE does) and once behind molv, and run with the
// same command line. The DOS runs are batched into one DOSBox session; each
// case writes its console output and exit code to files in its own folder.
// The console bytes, the exit code and the tree written must be those of the
// Linux run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "support/extractor_cases.h"
#include "support/run_process.h"
#include "support/test_files.h"

namespace {

using namespace extractorcases;
using namespace testarchive;
namespace fs = std::filesystem;
using DosCase = ExtractorCase;

std::string caseName(const testing::TestParamInfo<DosCase>& info) { return info.param.name; }

// The DOS program a case runs: MOLV.EXE, or a Windows extractor's DOS part.
std::string dosProgramPath(const DosCase& c) {
    switch (c.dosProgram) {
    case windowsStub: return WINDOWS_EXE_PATH;
    case windowsI386Stub: return WINDOWS_I386_EXE_PATH;
    case molvOn8086: return MOLV_8086_PATH;
    case molvOn286: return MOLV_286_PATH;
    default: return MOLV_EXE_PATH;
    }
}

// The page's test leaves only the files that it made and checked: where it
// was skipped or failed, the cases of the files missing are left out.
const char* pageMadeDir = std::getenv("KORVAL_PAGE_MADE");

std::string pageMade(const DosCase& c, bool forDos) {
    return std::string(pageMadeDir) + (forDos ? "/PAGE" : "/page") + c.pageLevel +
           (forDos ? ".EXE" : ".sfx");
}

const std::vector<DosCase> cases = [] {
    std::vector<DosCase> v;
    for (const DosCase& c : allCases())
        if ((c.pageLevel.empty() || (pageMadeDir && fs::is_regular_file(pageMade(c, true)) &&
                                     fs::is_regular_file(pageMade(c, false)))) &&
            (c.dosProgram == molvExe || pathExists(dosProgramPath(c))))
            v.push_back(c);
    return v;
}();

// The memory the header asks for, cut to a quarter: DOS then gives too little.
Bytes withLittleMemory(Bytes exe) {
    uint16_t beyond = uint16_t(exe[10] | exe[11] << 8) / 4;
    for (int at : {10, 12}) {
        exe[at] = uint8_t(beyond);
        exe[at + 1] = uint8_t(beyond >> 8);
    }
    return exe;
}

// Exact exit codes from `if errorlevel`, which means "at least": first the
// tens, then the one value of ten that holds.
std::string exitCodeBatch() {
    std::ostringstream b;
    b << "@echo off\r\n";
    for (int t = 25; t >= 1; t--) b << "if errorlevel " << t * 10 << " goto t" << t << "\r\n";
    b << "goto t0\r\n";
    for (int t = 0; t <= 25; t++) {
        b << ":t" << t << "\r\n";
        for (int v = t * 10; v < t * 10 + 10 && v < 256; v++)
            b << "if errorlevel " << v << " if not errorlevel " << v + 1 << " echo " << v
              << " >>RC.TXT\r\n";
        b << "goto end\r\n";
    }
    b << ":end\r\n";
    return b.str();
}

// KORVAL_DOSBOX names the emulator; set empty, the suite is skipped as if
// DOSBox were not installed. Otherwise dosbox is looked up in PATH.
std::string dosboxPath() {
    if (const char* p = std::getenv("KORVAL_DOSBOX")) return *p && pathExists(p) ? p : "";
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && access((dir + "/dosbox").c_str(), X_OK) == 0) return dir + "/dosbox";
    return "";
}

class DosSuite : public testing::TestWithParam<DosCase> {
  protected:
    static void SetUpTestSuite() {
        skipReason = "";
        if (dosboxPath().empty())
            skipReason = "dosbox is not installed";
        else if (!pathExists(MOLV_EXE_PATH))
            skipReason = "MOLV.EXE was not built";
        if (!skipReason.empty()) return;
        root = new TempDir;
        dos = new std::map<std::string, Outcome>;
        onLinux = new std::map<std::string, Outcome>;
        placed = new std::map<std::string, std::map<std::string, std::string>>;
        runAll();
    }
    static void TearDownTestSuite() {
        delete dos;
        delete onLinux;
        delete placed;
        dos = onLinux = nullptr;
        placed = nullptr;
        // KORVAL_DOS_KEEP=1 keeps the folders of both runs for a look.
        if (std::getenv("KORVAL_DOS_KEEP") && root) {
            std::printf("kept %s\n", root->path().c_str());
            return;
        }
        delete root;
        root = nullptr;
    }

    // Lays out one case's folder below `base`, with `stub` as the extractor.
    static void place(const DosCase& c, const std::string& base, const Bytes& stub, bool forDos) {
        std::string dir = base + "/" + c.name;
        fs::create_directories(dir);
        Bytes sfx = caseArchive(c, stub);
        if (!c.korvalLevel.empty()) sfx = korvalArchive(c, forDos);
        if (!c.pageLevel.empty()) {
            EXPECT_TRUE(pathExists(pageMade(c, forDos))) << pageMade(c, forDos);
            sfx = readBytes(pageMade(c, forDos));
        }
        if (forDos && c.reference == silentEnd) sfx = withLittleMemory(sfx);
        writeFile(dir + "/SFX.EXE", str(sfx), true);
        if (c.molv) writeFile(dir + "/MOLV.EXE", str(archive(stub, c.molv())), true);
        if (!c.blockingFile.empty()) writeFile(dir + "/" + c.blockingFile, "in the way");
        if (forDos) {
            auto& files = (*placed)[c.name];
            for (const auto& h : {"SFX.EXE", "MOLV.EXE"})
                if (pathExists(dir + "/" + h)) files[h] = readFile(dir + "/" + h);
        }
    }

    // The same files packed by korval: for DOS with --dos, which puts the
    // MOLV.EXE beside korval in front, or with the Windows extractor as the
    // stub; for Linux with molv as the stub.
    static Bytes korvalArchive(const DosCase& c, bool forDos) {
        std::vector<std::string> dos = {"--dos"}, linux = {"--stub", MOLV_PATH};
        if (c.dosProgram != molvExe) dos = {"--stub", dosProgramPath(c)};
        if (!c.restubbed)
            return extractorcases::korvalArchive(KORVAL_PATH, root->path(), c.korvalLevel,
                                                 forDos ? dos : linux, {});
        return extractorcases::korvalArchive(
            KORVAL_PATH, root->path(), c.korvalLevel, forDos ? linux : dos,
            forDos ? std::vector<std::string>{"--stub", dosProgramPath(c)} : linux);
    }

    static void runAll() {
        std::string dosRoot = root->path() + "/dos", linuxRoot = root->path() + "/linux";
        fs::create_directories(dosRoot);
        fs::create_directories(linuxRoot);
        const Bytes elf = readBytes(MOLV_PATH);
        std::ostringstream batch;
        batch << "@echo off\r\n";
        for (const DosCase& c : cases) {
            place(c, dosRoot, readBytes(dosProgramPath(c)), true);
            place(c, linuxRoot, elf, false);
            batch << "cd \\" << c.name << "\r\n"
                  << "ver set " << c.version << "\r\n"
                  << "SFX.EXE " << c.args << " >OUT.TXT\r\n"
                  << "call \\RC.BAT\r\n";
        }
        batch << "ver set 5 0\r\n";
        writeFile(dosRoot + "/RUN.BAT", batch.str());
        writeFile(dosRoot + "/RC.BAT", exitCodeBatch());
        std::string conf = root->path() + "/dosbox.conf";
        writeFile(conf, "[sdl]\noutput=surface\n[cpu]\ncore=normal\ncycles=max\n"
                        "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                        "[autoexec]\nmount c \"" +
                            dosRoot + "\"\nc:\ncall RUN.BAT\nexit\n");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dosboxRun =
            runProcess({"/usr/bin/timeout", "180", dosboxPath(), "-conf", conf}, root->path());

        for (const DosCase& c : cases) {
            std::string d = dosRoot + "/" + c.name;
            Outcome o;
            o.console = readFile(d + "/OUT.TXT");
            std::string rc = readFile(d + "/RC.TXT");
            o.exitCode = rc.empty() ? -1 : std::atoi(rc.c_str());
            o.tree = treeOf(d, c.blockingFile);
            for (const auto& h : {"SFX.EXE", "MOLV.EXE"})
                if (pathExists(d + "/" + h)) o.ownFiles[h] = readFile(d + "/" + h);
            (*dos)[c.name] = o;
            (*onLinux)[c.name] = linuxReference(c, linuxRoot, MOLV_PATH);
        }
    }

    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    }

    static std::string skipReason;
    static TempDir* root;
    static std::map<std::string, Outcome>* dos;
    static std::map<std::string, Outcome>* onLinux;
    static std::map<std::string, std::map<std::string, std::string>>* placed;
    static Ran dosboxRun;
};

std::string DosSuite::skipReason;
TempDir* DosSuite::root = nullptr;
std::map<std::string, Outcome>* DosSuite::dos = nullptr;
std::map<std::string, Outcome>* DosSuite::onLinux = nullptr;
std::map<std::string, std::map<std::string, std::string>>* DosSuite::placed = nullptr;
Ran DosSuite::dosboxRun;

TEST_P(DosSuite, RunsAsTheLinuxBuildDoes) {
    const DosCase& c = GetParam();
    const Outcome& d = dos->at(c.name);
    const Outcome& l = onLinux->at(c.name);
    ASSERT_NE(d.exitCode, -1) << "no exit code captured; DOSBox said:\n"
                              << dosboxRun.out << dosboxRun.err;
    EXPECT_EQ(d.console, l.console);
    EXPECT_EQ(d.exitCode, l.exitCode);
    EXPECT_EQ(d.tree, l.tree);
    // The program's own files are read, never written.
    EXPECT_EQ(d.ownFiles, placed->at(c.name));
}

INSTANTIATE_TEST_SUITE_P(Cases, DosSuite, testing::ValuesIn(cases), caseName);

} // namespace
