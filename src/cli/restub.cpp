// korval restub: an archive moved onto another extractor. The files' packed
// entries are copied as they are; every offset is written anew for the new
// extractor's size.
#include <cstdio>

#include "cli/archive_output.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/packing.h"
#include "cli/pipes.h"
#include "cli/report_text.h"
#include "cli/stubs.h"
#include "pack/archive_update.h"
#include "pack/error.h"
#include "pack/storable_names.h"

namespace cli {

namespace {

// Each stored path whose levels DOS could not create as they are named.
std::vector<pack::StoredNameProblem> dosNameProblems(const std::vector<pack::InputFile>& files) {
    std::vector<pack::StoredNameProblem> problems;
    for (size_t i = 0; i < files.size(); i++) {
        std::string path = files[i].dirName + files[i].name, level;
        for (size_t from = 0; from <= path.size();) {
            size_t end = std::min(path.find('\\', from), path.size());
            level = path.substr(from, end - from);
            if (const pack::Problem p = pack::componentProblem(level, true)) {
                problems.push_back({i, pack::printableName(path) + ": the name \"" +
                                           pack::printableName(level) + "\" " + describe(p)});
                break;
            }
            from = end + 1;
        }
    }
    return problems;
}

// The files whose names DOS can create; those it cannot refuse OUT, or
// under --skip-unstorable are left out with a warning each.
std::vector<pack::InputFile> dosFiles(const std::vector<pack::InputFile>& files, bool skip,
                                      const std::string& out) {
    std::vector<pack::StoredNameProblem> problems = dosNameProblems(files);
    std::vector<std::string> texts;
    for (const pack::StoredNameProblem& p : problems) texts.push_back(p.text);
    if (skip) {
        reportUnstorable(texts, true, out);
    } else if (!problems.empty()) {
        for (const std::string& p : texts) complain(p);
        throw pack::Error(out + " not written: " +
                          counted(problems.size(), "stored name is", "stored names are") +
                          " no DOS name, which the DOS extractor could not create "
                          "(--skip-unstorable leaves them out)");
    }
    return pack::withoutProblems(files, problems);
}

int restub(const std::vector<Word>& words) {
    std::string archive, out;
    bool hostLinux = false, force = false, quiet = false, skip = false;
    StubChoice choice;
    for (const Word& w : words) {
        if (w.is("--linux"))
            hostLinux = true;
        else if (takeStubWord(w, choice, "restub"))
            continue;
        else if (w.is("--force"))
            force = true;
        else if (w.is("--quiet"))
            quiet = true;
        else if (w.is("--skip-unstorable"))
            skip = true;
        else if (archive.empty())
            archive = w.text;
        else if (out.empty())
            out = w.text;
        else
            throw UsageError{"restub", "give one ARCHIVE and one OUT"};
    }
    if (out.empty()) throw UsageError{"restub", "give an ARCHIVE and an OUT"};
    if (hostLinux && choice.target != nullptr)
        throw UsageError{"restub", "give one of --target NAME, --dos and --linux"};
    if (!hostLinux && choice.target == nullptr && choice.path.empty())
        throw UsageError{"restub", "give one of --stub FILE, --target NAME, --dos and --linux"};
    // The extractor korval a takes by default.
    if (hostLinux) {
        choice.target = hostTarget();
        choice.option = "--linux";
    }

    ArchiveSource source(archive);
    pack::Archive old(source.path(), source.name());
    Stub stub = loadStub(choice);
    std::vector<pack::InputFile> files = pack::keptFiles(old, {});
    if (stub.dos) {
        refuseDosProgramName(out);
        const bool had = !files.empty();
        files = dosFiles(files, skip, out);
        // As korval a refuses to store no file: an archive of files does not
        // become an empty one behind a row of warnings.
        if (had && files.empty())
            throw pack::Error(out + " not written: every file is left out, none to store");
    }
    const std::string replaces = refuseToReplace(out, force);
    pack::PackOptions options;
    options.warning = warn;
    // Told before OUT takes its name: a report that cannot be written leaves
    // OUT as it was.
    if (!quiet)
        options.finished = [&](const pack::PackSummary& s) {
            std::FILE* to = out == "-" ? stderr : stdout;
            std::fprintf(to, "%s: %s behind %s (%s bytes), %s bytes%s\n",
                         out == "-" ? "standard output" : pack::printableName(out).c_str(),
                         counted(files.size(), "file", "files").c_str(),
                         pack::printableName(stub.path).c_str(), grouped(stub.bytes.size()).c_str(),
                         grouped(s.archive).c_str(),
                         replaces.empty() ? "" : ("; " + replaces).c_str());
            flushOutput(to);
        };
    writeArchiveAt(out, stub.bytes, files, options);
    return 0;
}

} // namespace

const Command restubCommand = {
    "restub",
    "ARCHIVE OUT",
    "put the files of ARCHIVE behind another extractor",
    "Writes OUT: the files of ARCHIVE, their packed bytes as they are, behind the\n"
    "extractor that --target, --dos, --linux or --stub names, found as korval a\n"
    "finds it, with every offset written anew. Behind a DOS or Windows extractor,\n"
    "OUT must be named as DOS runs a program (NAME.EXE) and every stored name must\n"
    "be a DOS name (--skip-unstorable leaves out the files of those that are not).\n"
    "An existing OUT is replaced only when it is an archive. ARCHIVE - reads\n"
    "standard input, OUT - writes standard output.\n",
    {
        targetOption,
        dosOption,
        {0, "linux", nullptr, "the extractor for the Linux of this machine"},
        stubOption,
        {0, "force", nullptr, "replace OUT even when it is not an archive"},
        {0, "skip-unstorable", nullptr,
         "leave out the files whose names the new extractor could not create"},
        {'q', "quiet", nullptr, "print nothing but errors"},
    },
    restub,
};

} // namespace cli
