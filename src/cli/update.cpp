// korval u and korval d: adding, replacing and deleting files of an
// archive. Every file they leave alone keeps its packed entry byte for byte,
// and the new archive takes the old one's place only once it is whole.
#include <algorithm>
#include <cstdio>
#include <set>

#include "cli/commands.h"
#include "cli/extractor_run.h"
#include "cli/inputs.h"
#include "cli/packing.h"
#include "cli/report_text.h"
#include "pack/archive_update.h"
#include "pack/error.h"
#include "pack/storable_names.h"
#include "pack/stub.h"

namespace cli {

namespace {

const Option quietOption = {'q', "quiet", nullptr, "print nothing but errors"};

std::string files(size_t n) { return counted(n, "file", "files"); }

void refuseStandardStreams(const std::string& archive, const char* command) {
    if (archive == "-") throw UsageError{command, "ARCHIVE must be a file, which is then replaced"};
}

// Which files of the archive the added ones replace: those of the same
// stored path. A file that is replaced is not copied: it may even be damaged.
std::vector<bool> replacedBy(const pack::Archive& old, const std::vector<pack::InputFile>& added) {
    std::set<std::string> paths;
    for (const pack::InputFile& f : added) paths.insert(f.dirName + f.name);
    std::vector<bool> replaced;
    for (const pack::ArchivedFile& f : old.files()) replaced.push_back(paths.count(f.path) != 0);
    return replaced;
}

struct Plan {
    std::vector<pack::InputFile> files;  // the new archive's
    size_t added = 0, replaced = 0;      // of the files given
    std::vector<std::string> unstorable; // why added files cannot be stored
};

// The archive's files with `added` put in. An added file that cannot be
// stored beside the others is refused, or under --skip-unstorable left out,
// and then replaces nothing: the file it would have replaced stays.
Plan planUpdate(const pack::Archive& old, std::vector<pack::InputFile> added, bool skip) {
    std::vector<std::string> texts;
    for (;;) {
        std::vector<bool> replaced = replacedBy(old, added);
        Plan plan;
        plan.files = pack::withAdded(pack::keptFiles(old, replaced), added);
        std::vector<pack::StoredNameProblem> problems = pack::addedFileProblems(plan.files);
        for (const pack::StoredNameProblem& p : problems) {
            texts.push_back(p.text);
            const pack::InputFile& f = plan.files[p.file];
            added.erase(std::remove_if(added.begin(), added.end(),
                                       [&](const pack::InputFile& a) {
                                           return a.hostPath == f.hostPath &&
                                                  a.dirName == f.dirName && a.name == f.name;
                                       }),
                        added.end());
        }
        if (!problems.empty() && skip) continue; // what is left may replace less
        plan.unstorable = texts;
        std::set<std::string> oldPaths;
        for (const pack::ArchivedFile& f : old.files()) oldPaths.insert(f.path);
        for (const pack::InputFile& f : added)
            (oldPaths.count(f.dirName + f.name) ? plan.replaced : plan.added)++;
        return plan;
    }
}

int update(const std::vector<Word>& words) {
    int level = pack::defaultLevel, threads = 0;
    bool quiet = false, allowChanges = false;
    std::string archive;
    InputChoice choice;
    for (const Word& w : words) {
        if (w.option == nullptr && archive.empty())
            archive = w.text;
        else if (takeInputWord(w, choice) || takeLevel(w, level))
            continue;
        else if (w.is("--quiet"))
            quiet = true;
        else if (w.is("--threads"))
            threads = threadCount(w.text, "u");
        else if (w.is("--allow-changes"))
            allowChanges = true;
    }
    if (archive.empty() || choice.paths.empty())
        throw UsageError{"u", "give an ARCHIVE and at least one PATH"};
    refuseStandardStreams(archive, "u");

    pack::Archive old(archive);
    const pack::Bytes stub = pack::stubOf(old);
    // Names as the extractor in front of the archive can give them back.
    Plan plan =
        planUpdate(old, chooseFiles(choice, pack::isDosStub(stub), archive), choice.skipUnstorable);
    reportUnstorable(plan.unstorable, choice.skipUnstorable, archive);
    const std::vector<pack::InputFile>& result = plan.files;
    refuseOversizedDirectory(result, archive);
    const size_t addedCount = plan.added, replacedCount = plan.replaced;
    const size_t keptCount = result.size() - addedCount - replacedCount;
    Packing packing(
        result, level, threads, allowChanges, quiet, stdout, [&](const pack::PackSummary& s) {
            return pack::printableName(archive) + ": " + files(addedCount) + " added, " +
                   grouped(replacedCount) + " replaced, " + grouped(keptCount) +
                   " kept as they were; " + files(result.size()) + ", " + grouped(s.unpacked) +
                   " bytes in " + grouped(s.archive) + " bytes";
        });
    pack::writeArchive(archive, stub, result, packing.options);
    return 0;
}

int remove(const std::vector<Word>& words) {
    bool quiet = false, recurse = false;
    bool all = false;
    std::string archive;
    std::vector<std::string> specs;
    for (const Word& w : words) {
        if (w.is("--quiet"))
            quiet = true;
        else if (w.is("-r"))
            recurse = true;
        else if (w.is("--all"))
            all = true;
        else if (archive.empty())
            archive = w.text;
        else
            specs.push_back(w.text);
    }
    if (archive.empty() || (specs.empty() && !all))
        throw UsageError{"d", "give an ARCHIVE and at least one SPEC, or --all"};
    if (all && !specs.empty()) throw UsageError{"d", "--all deletes every file: give no SPEC"};
    refuseStandardStreams(archive, "d");

    pack::Archive old(archive); // first, so that a named pipe is refused, not read
    ArchiveSource source(archive);
    Selection selection;
    if (all)
        selection.chosen.assign(old.files().size(), true);
    else
        selection =
            selectFiles(source, specs, recurse, "nothing deleted, the archive is left as it was");
    warnUnmatched(archive, selection.unmatched);
    const size_t deleted =
        size_t(std::count(selection.chosen.begin(), selection.chosen.end(), true));
    if (deleted == 0) throw pack::Error(archive + ": nothing to delete; left as it was");
    // An empty archive only when asked for plainly: a pattern that leaves
    // little out, such as a directory SPEC of the root, must not take all.
    const bool plain =
        all || (recurse && std::find(specs.begin(), specs.end(), "*.*") != specs.end());
    if (deleted == old.files().size() && !plain)
        throw pack::Error(archive + ": the SPECs select every file of the archive; --all deletes "
                                    "them all; left as it was");
    // What goes is told before it goes.
    if (!quiet) {
        for (size_t i = 0; i < old.files().size(); i++)
            if (selection.chosen[i])
                std::printf("  deleting %s\n", pack::printableName(old.files()[i].path).c_str());
        flushOutput(stdout);
    }
    std::vector<pack::InputFile> kept = pack::keptFiles(old, selection.chosen);
    pack::PackOptions options;
    options.warning = warn;
    if (!quiet)
        options.finished = [&](const pack::PackSummary& s) {
            std::printf("%s: %s deleted, %s kept as they were, %s bytes\n",
                        pack::printableName(archive).c_str(), files(deleted).c_str(),
                        files(kept.size()).c_str(), grouped(s.archive).c_str());
            flushOutput(stdout);
        };
    pack::writeArchive(archive, pack::stubOf(old), kept, options);
    return selection.unmatched.empty() ? 0 : 1;
}

} // namespace

const Command updateCommand = {
    "u",
    "ARCHIVE PATH...",
    "add files to ARCHIVE, or replace them",
    "Adds the files of every PATH to ARCHIVE, taken as korval a takes them; a file\n"
    "stored under the same path is replaced (src/main.c replaces SRC\\MAIN.C).\n"
    "Every other file keeps its packed bytes as they are, and its place. Names\n"
    "follow the extractor in front: DOS names behind a DOS one. The new ARCHIVE\n"
    "replaces the old one only once it is complete; on any failure the old one is\n"
    "left as it was.\n",
    {levelOption, excludeOption, listOption, directoryOption, skipUnstorableOption, quietOption,
     threadsOption, allowChangesOption},
    update,
};

const Command deleteCommand = {
    "d",
    "ARCHIVE SPEC...",
    "delete files from ARCHIVE",
    "Deletes the files that the SPECs select, as korval x selects them (DOS\n"
    "wildcards, a directory part ending in a backslash or a slash: src/*.c and\n"
    "SRC\\*.C alike); a SPEC that ends in a backslash or a slash selects that\n"
    "directory's files and all below it. Only --all, or *.* with -r, deletes every\n"
    "file. Each file is named before the archive is written. Every other file\n"
    "keeps its packed bytes as they are. The new ARCHIVE replaces the old one only\n"
    "once it is complete. The exit status is 1 when a SPEC matched no file (each\n"
    "is named on standard error; what the others select is deleted).\n",
    {{'r', nullptr, nullptr, "SPECs without a directory part reach into directories"},
     {0, "all", nullptr, "delete every file of ARCHIVE, which is left without files"},
     quietOption},
    remove,
};

} // namespace cli
