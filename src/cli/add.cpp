// korval a: creating an archive.
#include <cstdio>

#include "cli/archive_output.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/packing.h"
#include "cli/pipes.h"
#include "cli/report_text.h"
#include "cli/stubs.h"
#include "pack/archive_writer.h"
#include "pack/error.h"
#include "pack/storable_names.h"

namespace cli {

namespace {

// Creates an archive in two phases: the words are sorted into settings, then everything that can
// refuse the job runs before packing starts. The stub is loaded early because whether it is a DOS
// one decides which name rules the archive and its files must meet. The checked file list, the
// stub's bytes and the packing options then meet in one write. Refusals leave as exceptions, so 0
// is returned only once the write has come back.
int run(const std::vector<Word>& words) {
    // threads stays 0 unless --threads is given.
    int level = pack::defaultLevel, threads = 0;
    bool quiet = false, force = false, allowChanges = false, allowEmpty = false;
    std::string archive;
    InputChoice choice;
    StubChoice stubChoice;
    for (const Word& w : words) {
        // The first plain word names the archive, so this test must come before takeInputWord: in
        // "a OUT docs", OUT is the archive and docs is left for the branches below. An option
        // before OUT doesn't disturb this, since its option pointer is set.
        if (w.option == nullptr && archive.empty())
            archive = w.text;
        else if (takeInputWord(w, choice))
            continue;
        else if (takeLevel(w, level))
            continue;
        else if (takeStubWord(w, stubChoice, "a"))
            continue;
        else if (w.is("--quiet"))
            quiet = true;
        else if (w.is("--force"))
            force = true;
        else if (w.is("--allow-changes"))
            allowChanges = true;
        else if (w.is("--allow-empty"))
            allowEmpty = true;
        else if (w.is("--threads"))
            threads = threadCount(w.text, "a");
    }
    if (archive.empty() || choice.paths.empty())
        throw UsageError{"a", "give an ARCHIVE and at least one PATH"};

    // Only the exact word "-" means standard output; "./-" is an ordinary file name.
    const bool toOutput = archive == "-";
    if (toOutput) refuseTerminalOutput();
    // What korval tells goes where the archive does not.
    std::FILE* info = toOutput ? stderr : stdout;
    Stub stub = loadStub(stubChoice);
    if (stub.dos) refuseDosProgramName(archive);
    // Asked before packing, so a refusal costs no work. The text returned is kept for the end of
    // the summary line, and empty text adds nothing there.
    const std::string replaces = refuseToReplace(archive, force);
    // Every name is checked before anything is written.
    std::vector<pack::InputFile> files = chooseFiles(choice, stub.dos, archive);
    refuseOversizedDirectory(files, archive);
    // An archive of nothing, as when the one named is the only input, is
    // most likely a mistake, and would replace the old one.
    if (files.empty() && !allowEmpty)
        throw pack::Error((toOutput ? std::string("nothing") : archive + " not") +
                          " written: no file to store (--allow-empty writes an archive without "
                          "files)");
    if (!quiet) {
        std::fprintf(info, "stub: %s (%s bytes)\n", pack::printableName(stub.path).c_str(),
                     grouped(stub.bytes.size()).c_str());
        // Buffered output could otherwise hold the stub line back until packing, which may take
        // long, is over.
        flushOutput(info);
    }
    const std::string name = toOutput ? "standard output" : pack::printableName(archive);
    // The lambda captures by reference, so name, files and replaces must be declared before
    // packing and outlive it.
    Packing packing(files, level, threads, allowChanges, quiet, info,
                    [&](const pack::PackSummary& s) {
                        return name + ": " + counted(files.size(), "file", "files") + ", " +
                               grouped(s.unpacked) + " bytes in " + grouped(s.archive) + " bytes" +
                               (replaces.empty() ? "" : "; " + replaces);
                    });
    // The archive name is passed as typed, "-" included; the printable form is only for messages.
    writeArchiveAt(archive, stub.bytes, files, packing.options);
    return 0;
}

} // namespace

// Each option listed here needs a branch in run that takes it, matched by its long name even when
// typed as -q. The chain there has no final else, so an option without a branch would be accepted
// and silently do nothing.
const Command addCommand = {
    "a",
    "ARCHIVE PATH...",
    "create ARCHIVE from files and directories",
    "Creates ARCHIVE: the extractor stub, then the files of every PATH. The stub is\n"
    "the extractor for the Linux of this machine, or for --target NAME (korval\n"
    "targets lists them), or --stub FILE. Behind a DOS or Windows extractor,\n"
    "ARCHIVE must be named as DOS runs it (NAME.EXE) and every name must be a DOS\n"
    "name. A directory contributes its contents, recursively, each file under its\n"
    "path relative to the directory; a file is stored under its path as written\n"
    "(docs/a.txt as DOCS\\A.TXT), without a leading / and what lies before its last\n"
    ".., as tar stores it, with a warning; a path from a list (-T) is stored as\n"
    "written, a directory with its contents below it. Names are stored in upper\n"
    "case. The same inputs always give the same bytes. An existing ARCHIVE is\n"
    "replaced only when it is an archive, and only once the new one is complete:\n"
    "whatever fails, or ends korval, leaves it as it was. ARCHIVE itself, named\n"
    "among the PATHs or found in a directory, is left out with a warning; without\n"
    "--allow-empty, no file to store fails. ARCHIVE - writes to standard output,\n"
    "when it is not a terminal.\n",
    {
        levelOption,
        targetOption,
        dosOption,
        stubOption,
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
