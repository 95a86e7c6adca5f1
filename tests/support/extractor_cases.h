// The table of extractor cases that every build of the extractor runs and
// compares with the Linux build, byte for byte: console, exit code and the
// tree written. The DOS suite runs it in DOSBox, the Windows suite under
// Wine; each leaves out the cases its system cannot show.
#pragma once
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_archive.h"

namespace extractorcases {

using testarchive::Bytes;
using testarchive::Entry;

// Where the Linux run that another build's run must match comes from.
enum Reference {
    sameArchive,    // the case's SFX.EXE
    molvBeside,     // MOLV.EXE in the folder, which DOS below 3.0 opens
    bareExtractor,  // the extractor without an archive
    silentEnd,      // nothing printed, exit code 0: not enough memory
    devicesRefused, // what devices() gives on DOS and Windows, where Linux has files
    olderCpu,       // one line that it needs a 386, exit code 0
};

// The DOS program of a DOS case: MOLV.EXE, or the MS-DOS part of a Windows
// extractor, which must run as MOLV.EXE does, or MOLV.EXE built to take the
// processor for an 8086 or a 286, which DOSBox does not emulate.
enum DosProgram { molvExe, windowsStub, windowsI386Stub, molvOn8086, molvOn286 };

struct ExtractorCase {
    std::string name; // the folder, C:\name: 8 characters at most
    // What SFX.EXE holds behind the extractor; none: the bare extractor.
    std::function<std::vector<Entry>()> archive = nullptr;
    std::string args;
    std::string version = "5 0";                        // as `ver set` takes it
    std::function<std::vector<Entry>()> molv = nullptr; // a MOLV.EXE beside, for DOS 2
    Reference reference = sameArchive;
    std::string blockingFile = ""; // a regular file where a directory would go
    std::string korvalLevel = "";  // SFX.EXE made by `korval a` at this level instead
    // ... and moved onto the extractor of the run by `korval restub`, from
    // the Linux one for DOS and from the DOS one for Linux.
    bool restubbed = false;
    // SFX.EXE made by the web page at this level, from the files its tests
    // leave in KORVAL_PAGE_MADE: PAGEn.EXE for DOS, pagen.sfx of the same
    // tree for Linux. These cases are left out when it is not set.
    std::string pageLevel = "";
    DosProgram dosProgram = molvExe;
};

// Built on the first call, so that other files may take it while they start.
const std::vector<ExtractorCase>& allCases();

void PrintTo(const ExtractorCase& c, std::ostream* os);

// Names that DOS and Windows resolve to devices in any directory, whatever
// the extension; on Linux they are plain names.
extern const std::vector<std::string> deviceNames;

struct Outcome {
    std::string console;
    int exitCode = -1;
    std::map<std::string, std::string> tree;
    std::map<std::string, std::string> ownFiles; // SFX.EXE and MOLV.EXE after the run
};

// The files a case folder holds before its run, besides the tree it writes.
extern const std::vector<std::string> harnessFiles;

// Every file and directory below `dir`, with contents, the harness's own
// files and `blocking` left out.
std::map<std::string, std::string> treeOf(const std::string& dir, const std::string& blocking);

std::vector<std::string> split(const std::string& args);

// What a case's archive holds behind `stub`, or the stub alone for a case
// without one.
Bytes caseArchive(const ExtractorCase& c, const Bytes& stub);

// The files of the korval cases packed by `korval` at `level` below `work`:
// `a` with `packWith` (the stub options), then, when restubbed, `restub`
// with `restubWith`.
Bytes korvalArchive(const std::string& korval, const std::string& work, const std::string& level,
                    const std::vector<std::string>& packWith,
                    const std::vector<std::string>& restubWith);

// The run of the Linux build `molv` that a case's run elsewhere must match,
// in the case's folder below `root` as the suite placed it there.
Outcome linuxReference(const ExtractorCase& c, const std::string& root, const std::string& molv);

} // namespace extractorcases
