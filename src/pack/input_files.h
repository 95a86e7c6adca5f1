// The files that `korval a` takes from its PATH arguments and lists, with
// their stored names, and the reasons it refuses any of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/packed_header.h"

struct stat;

namespace pack {

// A packed entry, header and data, copied as it is from an archive instead
// of packing a file: how korval u, d and restub keep what they do not change.
struct KeptEntry {
    uint64_t offset = 0; // in the archive
    uint64_t size = 0;   // 0: none, the file is packed
    int method = format::methodStored;
    // The archive as it was opened when its directory was read, so that the
    // entry's bytes come from that very file: not closed by the reader.
    int archiveFd = -1;
};

struct InputFile {
    std::string hostPath;   // to open: the file, or the archive that holds `kept`
    std::string dirName;    // stored: "" for the root, else "A\" or "A\B\"
    std::string name;       // stored
    uint64_t size;          // unpacked
    int64_t changeTime = 0; // as changeTimeOf gives it when the file was listed
    KeptEntry kept = {};
};

// A path to pack and where it goes, in host names, upper-cased only when
// stored: a file under `storedAs`, a directory with its contents below it.
struct InputPath {
    std::string hostPath;
    std::vector<std::string> storedAs;
    // A directory contributes only its contents, each relative to it.
    bool contentsOnly = false;
    // What was cut from the front of the path as written, so that the
    // stored path stays below the destination ("/", "../"), or "".
    std::string dropped;
};

// A PATH argument, relative to `base` (the current directory when empty): a
// directory's contents go to the root; a file is stored under its path as
// written, as tar stores it: without "." levels, repeated slashes, a leading
// "/" and whatever lies before its last "..".
InputPath argumentPath(const std::string& path, const std::string& base);
// A path from a list, relative to `base`, is stored under the path as
// written, a directory with its contents below that path, so that a list
// made by find keeps its tree. "." levels, repeated slashes and a leading
// "/" are dropped; a ".." is refused, as it would lead out of the destination.
InputPath listedPath(const std::string& path, const std::string& base);

struct ScanOptions {
    bool dos = false; // DOS names only
    std::string skip; // a file to leave out (the archive being replaced), or ""
    // Shell patterns (fnmatch) of files and directories to leave out, each
    // matched against the stored host path ("docs/old/notes.txt") and every
    // trailing part of it that begins a level ("old/notes.txt", "notes.txt");
    // one that ends in '/' ("old/") takes only a directory.
    std::vector<std::string> excludes;
};

// A file's change time in nanoseconds.
int64_t changeTimeOf(const struct stat& st);

struct InputScan {
    std::vector<InputFile> files;
    // Names the extractor could not give back, and what is neither a file
    // nor a directory (a named pipe, a link to nothing, a directory that
    // leads back into one that holds it): the file, or the directory with
    // all below it, is not in `files`. Each names the offending path.
    std::vector<std::string> unstorable;
    // Paths that cannot be read, or do not exist.
    std::vector<std::string> problems;
    // Temporary files that an interrupted `korval a` left behind: not packed.
    std::vector<std::string> leftovers;
    // `skip` where it was named as a path to pack or found among them, and
    // so left out: each path once.
    std::vector<std::string> skipped;
    // Each InputPath::dropped of a file packed, once.
    std::vector<std::string> dropped;
};

// Temporary files of korval a are left out.
InputScan scanInputs(const std::vector<InputPath>& paths, const ScanOptions& options);
// Files and directories as the web page is given them: a file under its own
// name, a directory's contents at the root.
InputScan scanInputs(const std::vector<std::string>& paths, bool dos, const std::string& skip);

// Stored order, as the scan leaves its files: the root first, each
// directory's files before its subdirectories, names in byte order.
bool storedBefore(const InputFile& a, const InputFile& b);
void sortStored(std::vector<InputFile>& files);

// Whether an exclusion pattern takes the stored host path `path`, of a
// directory or not: a pattern that ends in '/' takes only directories.
bool excluded(const std::vector<std::string>& patterns, const std::string& path, bool directory);

// The problems of a list of files with stored names: names too long, two
// files stored under one name, a file stored where a directory is. Each
// problem is that of one file, the later one of two under one name.
struct StoredNameProblem {
    size_t file; // index into the list
    std::string text;
};
std::vector<StoredNameProblem> findStoredNameProblems(const std::vector<InputFile>& files);
std::vector<std::string> storedNameProblems(const std::vector<InputFile>& files);

// The files without those that `problems` name.
std::vector<InputFile> withoutProblems(const std::vector<InputFile>& files,
                                       const std::vector<StoredNameProblem>& problems);
// The files without those that have a stored name problem: what can be
// stored once the unstorable ones are left out.
std::vector<InputFile> withoutUnstorable(const std::vector<InputFile>& files);

} // namespace pack
