// The files that `korval a` takes from its PATH arguments, with their stored
// names, and the reasons it refuses any of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct stat;

namespace pack {

struct InputFile {
    std::string hostPath; // to open
    std::string dirName;  // stored: "" for the root, else "A\" or "A\B\"
    std::string name;     // stored
    uint64_t size;
    int64_t changeTime = 0; // as changeTimeOf gives it when the file was listed
};

// A file's change time in nanoseconds.
int64_t changeTimeOf(const struct stat& st);

struct InputScan {
    std::vector<InputFile> files;
    std::vector<std::string> problems; // each names the offending path
    // Temporary files that an interrupted `korval a` left behind: not packed.
    std::vector<std::string> leftovers;
};

// A directory PATH contributes its contents, recursively; a file PATH is
// stored under its own name in the root. `skip` names a file to leave out
// (the archive being replaced), or is empty. Temporary files of korval a
// are left out too.
InputScan scanInputs(const std::vector<std::string>& paths, bool dos, const std::string& skip);

// The problems of a list of files with stored names: names too long, two
// files stored under one name, a file stored where a directory is. Each
// problem is that of one file, the later one of two under one name.
struct StoredNameProblem {
    size_t file; // index into the list
    std::string text;
};
std::vector<StoredNameProblem> findStoredNameProblems(const std::vector<InputFile>& files);
std::vector<std::string> storedNameProblems(const std::vector<InputFile>& files);

// The files without those that have a stored name problem: what can be
// stored once the unstorable ones are left out.
std::vector<InputFile> withoutUnstorable(const std::vector<InputFile>& files);

} // namespace pack
