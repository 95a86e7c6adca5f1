// korval a: creating an archive.
#include <cstdio>

#include "cli/archive_output.h"
#include "cli/commands.h"
#include "cli/format.h"
#include "cli/inputs.h"
#include "cli/packing.h"
#include "cli/pipes.h"
#include "cli/stubs.h"
#include "pack/archive_writer.h"
#include "pack/error.h"

namespace cli {

namespace {

int run(const std::vector<Word>& words) {
    int level = 9, threads = 0;
    bool dos = false, quiet = false, force = false, allowChanges = false, allowEmpty = false;
    std::string stubPath, archive;
    InputChoice choice;
    for (const Word& w : words) {
        if (w.option == nullptr && archive.empty())
            archive = w.text;
        else if (takeInputWord(w, choice))
            continue;
        else if (takeLevel(w, level))
            continue;
        else if (w.is("--dos"))
            dos = true;
        else if (w.is("--quiet"))
            quiet = true;
        else if (w.is("--force"))
            force = true;
        else if (w.is("--allow-changes"))
            allowChanges = true;
        else if (w.is("--allow-empty"))
            allowEmpty = true;
        else if (w.is("--stub"))
            stubPath = w.text;
        else if (w.is("--threads"))
            threads = threadCount(w.text, "a");
    }
    if (archive.empty() || choice.paths.empty())
        throw UsageError{"a", "give an ARCHIVE and at least one PATH"};

    const bool toOutput = archive == "-";
    if (toOutput) refuseTerminalOutput();
    // What korval tells goes where the archive does not.
    std::FILE* info = toOutput ? stderr : stdout;
    Stub stub = loadStub(stubPath, dos);
    dos = dos || stub.dos;
    if (dos) refuseDosProgramName(archive);
    const std::string replaces = refuseToReplace(archive, force);
    // Every name is checked before anything is written.
    std::vector<pack::InputFile> files = chooseFiles(choice, dos, archive);
    refuseOversizedDirectory(files, archive);
    // An archive of nothing, as when the one named is the only input, is
    // most likely a mistake, and would replace the old one.
    if (files.empty() && !allowEmpty)
        throw pack::Error((toOutput ? std::string("nothing") : archive + " not") +
                          " written: no file to store (--allow-empty writes an archive without "
                          "files)");
    if (!quiet) {
        std::fprintf(info, "stub: %s (%s bytes)\n", stub.path.c_str(),
                     grouped(stub.bytes.size()).c_str());
        flushOutput(info);
    }
    const std::string name = toOutput ? "standard output" : archive;
    Packing packing(files, level, threads, allowChanges, quiet, info,
                    [&](const pack::PackSummary& s) {
                        return name + ": " + std::to_string(files.size()) +
                               (files.size() == 1 ? " file, " : " files, ") + grouped(s.unpacked) +
                               " bytes in " + grouped(s.archive) + " bytes" +
                               (replaces.empty() ? "" : "; " + replaces);
                    });
    writeArchiveAt(archive, stub.bytes, files, packing.options);
    return 0;
}

} // namespace

const Command addCommand = {
    "a",
    "ARCHIVE PATH...",
    "create ARCHIVE from files and directories",
    "Creates ARCHIVE: the extractor stub, then the files of every PATH. A directory\n"
    "contributes its contents, recursively, each file under its path relative to\n"
    "the directory; a file is stored under its path as written (docs/a.txt as\n"
    "DOCS\\A.TXT), without a leading / and what lies before its last .., as tar\n"
    "stores it, with a warning; a path from a list (-T) is stored as written, a\n"
    "directory with its contents below it. Names are stored in upper case. The\n"
    "same inputs always give the same bytes. An existing ARCHIVE is replaced only\n"
    "when it is an archive, and only once the new one is complete: whatever fails,\n"
    "or ends korval, leaves it as it was. ARCHIVE itself, named among the PATHs,\n"
    "is left out with a warning; without --allow-empty, no file to store fails.\n"
    "ARCHIVE - writes to standard output, when it is not a terminal.\n",
    {
        levelOption,
        {0, "stub", "FILE", "the extractor to put in front (an ELF or MZ executable)"},
        {0, "dos", nullptr, "DOS names only, and the DOS extractor MOLV.EXE in front"},
        excludeOption,
        listOption,
        directoryOption,
        skipUnstorableOption,
        {0, "force", nullptr, "replace ARCHIVE even when it is not an archive"},
        {'q', "quiet", nullptr, "print nothing but errors"},
        threadsOption,
        allowChangesOption,
        {0, "allow-empty", nullptr, "write the archive even when no file is stored"},
    },
    run,
};

} // namespace cli
