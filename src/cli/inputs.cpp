/*
 * Collects the input words of a packing command and turns them into the list of files to pack.
 * takeInputWord adds one word at a time to an InputChoice, and chooseFiles then scans the
 * collected paths, reports what it meets and returns the files. The order of the words counts: a
 * base directory applies to the paths and lists behind it, not to those before. Paths that cannot
 * be stored either end the command with an error or, if asked for, are left out with warnings.
 */
#include "cli/inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "cli/packing.h"
#include "cli/report_text.h"
#include "pack/archive_format.h"
#include "pack/error.h"

namespace cli {

// takeInputWord tells these options apart by their long names, so a name changed here must change
// there too.
const Option excludeOption = {'x', "exclude", "PATTERN",
                              "leave out what a shell pattern matches (repeatable)"};
const Option listOption = {'T', "files-from", "FILE",
                           "pack the paths in FILE, one a line (- for standard input)"};
const Option directoryOption = {'C', "directory", "DIR",
                                "take the paths behind it relative to DIR"};
const Option skipUnstorableOption = {
    0, "skip-unstorable", nullptr,
    "leave out what cannot be stored (a name, a pipe, a link to nothing), a warning each"};

namespace {

// With base "src", "lib" becomes "src/lib", while "/etc" stays as it is; without a base, the path
// is returned unchanged.
std::string relativeTo(const std::string& base, const std::string& dir) {
    if (base.empty() || dir.empty() || dir[0] == '/') return dir;
    return base + (base.back() == '/' ? "" : "/") + dir;
}

void readList(const std::string& name, InputChoice& choice) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (name != "-") {
        file.open(name);
        if (!file) throw pack::Error(pack::systemError("the list " + name));
        in = &file;
    }
    for (std::string line; std::getline(*in, line);) {
        // Lists with CR LF line ends would otherwise give names ending in a CR. It is dropped
        // before the test for an empty line, so that a blank line of such a list is passed over
        // too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Uses the base in force when the list is read; a later --directory does not move these
        // paths.
        if (!line.empty()) choice.paths.push_back(pack::listedPath(line, choice.base));
    }
    // A read error on standard input shows only in its stdio stream.
    if (in->bad() || (in == &std::cin && std::ferror(stdin)))
        throw pack::Error(pack::systemError("the list " + name));
}

// A path typed as the archive names it, its levels parted by '\', is the
// host path with '/' where only that one exists: a host name that holds a
// '\' could not be stored anyway.
std::string hostSpelling(const std::string& path, const std::string& base) {
    struct stat st;
    // lstat does not follow links, so a link to nothing counts as existing under the typed name.
    if (path.find('\\') == std::string::npos || lstat(relativeTo(base, path).c_str(), &st) == 0)
        return path;
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // DOCS\A.TXT becomes DOCS/A.TXT if that exists below the base. If neither does, the path stays
    // as typed, and so do later messages about it.
    return lstat(relativeTo(base, slashed).c_str(), &st) == 0 ? slashed : path;
}

std::string notWritten(const std::string& archive) {
    return (archive == "-" ? std::string("nothing") : archive + " not") + " written: ";
}

} // namespace

// False means that the word is none of the input options, and `choice` is then untouched.
bool takeInputWord(const Word& w, InputChoice& choice) {
    if (w.option == nullptr) {
        choice.paths.push_back(pack::argumentPath(hostSpelling(w.text, choice.base), choice.base));
    } else if (w.is("--exclude")) {
        // Matched against the stored path: '\' parts levels as '/' does.
        std::string pattern = w.text;
        std::replace(pattern.begin(), pattern.end(), '\\', '/');
        choice.excludes.push_back(pattern);
    } else if (w.is("--files-from")) {
        readList(w.text, choice);
    } else if (w.is("--directory")) {
        // Directories add up: "a" and then "b" give "a/b", while an absolute one starts afresh.
        choice.base = relativeTo(choice.base, w.text);
    } else if (w.is("--skip-unstorable")) {
        choice.skipUnstorable = true;
    } else {
        return false;
    }
    return true;
}

std::vector<pack::InputFile> chooseFiles(const InputChoice& choice, bool dos,
                                         const std::string& archive) {
    pack::ScanOptions options;
    options.dos = dos;
    // Standard output may be a file among the inputs, as a named archive may.
    options.skip = archive == "-" ? "/dev/stdout" : archive;
    options.excludes = choice.excludes;
    pack::InputScan scan = pack::scanInputs(choice.paths, options);
    std::vector<std::string> unstorable = scan.unstorable;
    // Names that clash with the storing rules join the scan's own finds, so that both are
    // reported, counted or left out together.
    for (const std::string& p : pack::storedNameProblems(scan.files)) unstorable.push_back(p);

    for (const std::string& p : scan.leftovers)
        warn(p + ": a temporary file left by a korval a that was cut short; not packed");
    for (const std::string& p : scan.skipped) warn(p + ": the archive being written; left out");
    for (const std::string& d : scan.dropped) warn("leading '" + d + "' removed from stored paths");
    for (const std::string& p : scan.problems) complain(p);
    // Leaving out covers unstorable paths only. If the scan met other problems, nothing is skipped
    // and the command fails.
    bool skip = choice.skipUnstorable && scan.problems.empty();
    reportUnstorable(unstorable, skip, archive, scan.problems.size());
    // With unstorable paths, this is reached only when they may be skipped, as reportUnstorable
    // throws otherwise.
    return unstorable.empty() ? scan.files : pack::withoutUnstorable(scan.files);
}

void refuseOversizedDirectory(const std::vector<pack::InputFile>& files,
                              const std::string& archive) {
    if (const pack::Problem p = pack::directoryProblem(files))
        throw pack::Error(notWritten(archive) + describe(p));
}

void reportUnstorable(const std::vector<std::string>& problems, bool skip,
                      const std::string& archive, size_t alsoRefused) {
    if (skip) {
        for (const std::string& p : problems) warn(p + "; left out");
        if (!problems.empty())
            warn(counted(problems.size(), "path", "paths") + " left out: " +
                 (problems.size() == 1 ? "it cannot be stored" : "they cannot be stored"));
        return;
    }
    for (const std::string& p : problems) complain(p);
    // The caller has already printed the other refused paths; here they only count. Two unstorable
    // and one other give "3 paths cannot be stored", without the hint, since skipping would not
    // get past the other one.
    size_t refused = problems.size() + alsoRefused;
    if (refused != 0)
        throw pack::Error(notWritten(archive) + counted(refused, "path", "paths") +
                          " cannot be stored" +
                          (alsoRefused == 0 ? " (--skip-unstorable leaves them out)" : ""));
}

} // namespace cli
