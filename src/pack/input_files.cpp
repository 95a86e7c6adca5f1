/*
 * Turns paths into the sorted list of files to pack, each with its host path and its stored path.
 * argumentPath and listedPath split a path into the levels it is stored under; scanInputs gives
 * the results to one Scanner, which walks directories and keeps separate lists of files, problems,
 * unstorable paths and skipped ones. Excluded paths leave no trace in them. The checks of stored
 * names against each other are separate functions over a finished list, and they refer to files by
 * index.
 */
#include "pack/input_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "pack/error.h"
#include "pack/storable_names.h"
#include "pack/temp_file.h"

namespace pack {

// Nanoseconds since the epoch. The status change time moves with the contents, but also when only
// the mode or the owner changes.
int64_t changeTimeOf(const struct stat& st) {
    return int64_t(st.st_ctim.tv_sec) * 1000000000 + int64_t(st.st_ctim.tv_nsec);
}

namespace {

const uint64_t maxFileSize = 0xFFFFFFFFull; // unpackedSize is 32 bits

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : "/") + p;
    return s;
}

// Trailing slashes are dropped first, so "a/b//" gives "b". A bare "/" is kept by the loop and
// gives an empty name.
std::string lastLevel(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string kindOf(const struct stat& st) {
    if (S_ISFIFO(st.st_mode)) return "is a named pipe, not a file";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
    return "is not a regular file or a directory";
}

// One scan. input starts each path, visit decides what it is, and directory calls visit again for
// its entries, with `parts` growing and shrinking along the way. The methods return nothing: a
// path left out is noted in `out`, or excluded, and the scan goes on.
struct Scanner {
    const ScanOptions& options;
    struct stat skip;
    bool haveSkip;
    InputScan out;
    std::vector<std::pair<dev_t, ino_t>> open; // directories being walked, against loops

    void problem(const std::string& path, const std::string& what) {
        out.problems.push_back(path + ": " + what);
    }

    // What an archive cannot hold, though it can be read: left out under
    // --skip-unstorable as a name that cannot be stored is.
    void unstorable(const std::string& path, const std::string& what) {
        out.unstorable.push_back(path + ": " + what);
    }

    // A path that stat cannot follow: a link that leads nowhere is no file
    // to pack, a path that cannot be read is a problem.
    void notFollowed(const std::string& path, int error) {
        struct stat link;
        if (error == ELOOP)
            return unstorable(path, "is a symbolic link that leads round in a loop");
        // lstat may change errno, which is why the caller's `error` is passed in and named below.
        // Other errors on a link, such as a denied permission, stay problems.
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
            (error == ENOENT || error == ENOTDIR))
            return unstorable(path, "is a symbolic link to nothing");
        problem(path, std::strerror(error));
    }

    // `parts` are the host components of the stored path, the last one the
    // file's own name.
    void file(const std::string& path, const struct stat& st,
              const std::vector<std::string>& parts) {
        // Named or found in a directory, it is told: the user meant to pack it.
        if (haveSkip && st.st_dev == skip.st_dev && st.st_ino == skip.st_ino) {
            // The file is known by device and inode, so another path or a link to it is caught as
            // well. Each path is told once, even if it was given twice.
            const std::vector<std::string>& s = out.skipped;
            if (std::find(s.begin(), s.end(), path) == s.end()) out.skipped.push_back(path);
            return;
        }
        if (isTempFileName(parts.back())) return out.leftovers.push_back(path);
        // The directories on the way were checked when they were entered.
        bool ok = nameFits(path, parts.back());
        // A file of 4,294,967,295 bytes still passes; one byte more does not. The name was checked
        // before this, so a file with both faults is told for both.
        if (uint64_t(st.st_size) > maxFileSize) {
            problem(path, "is 4 GiB or larger, more than an archive can hold");
            ok = false;
        }
        if (!ok) return;
        InputFile f = {path, "", upcased(parts.back()), uint64_t(st.st_size), changeTimeOf(st)};
        // The parts "src", "lib", "a.c" give the directory "SRC\LIB\" and the name "A.C". A file
        // at the top has an empty directory, and any other ends in a backslash, so directory and
        // name can simply be put together.
        for (size_t i = 0; i + 1 < parts.size(); i++) f.dirName += upcased(parts[i]) + "\\";
        out.files.push_back(f);
    }

    bool nameFits(const std::string& path, const std::string& name) {
        const Problem p = componentProblem(name, options.dos);
        if (p) out.unstorable.push_back(path + ": the name \"" + name + "\" " + describe(p));
        return !p;
    }

    // `parts` is empty for a directory whose contents go to the top of the archive: it has no
    // stored name to check. Otherwise its last part is this directory's own name.
    void directory(const std::string& path, const struct stat& st,
                   std::vector<std::string>& parts) {
        // Once for a directory, not again for every file below it.
        if (!parts.empty() && !nameFits(path, parts.back())) return;
        // Only the directories above this one are compared, not all seen so far: two links side by
        // side to one directory are both walked, while a link to a parent stops here.
        for (auto& o : open)
            if (o.first == st.st_dev && o.second == st.st_ino)
                return unstorable(path, "leads back into a directory that holds it");
        DIR* d = opendir(path.c_str());
        if (d == nullptr) return problem(path, std::strerror(errno));
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it must be zero beforehand.
        errno = 0;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        // Saved before closedir, which may set errno itself.
        int readError = errno;
        // Closed before the entries are visited, so a deep tree does not hold one descriptor open
        // per level.
        closedir(d);
        if (readError != 0) return problem(path, std::strerror(readError));
        // readdir gives names in no set order; sorting makes the scan and its messages come out
        // the same each time.
        std::sort(names.begin(), names.end());
        // Must be matched by the pop below, so that only the directories above an entry are listed
        // while it is visited.
        open.push_back({st.st_dev, st.st_ino});
        for (const std::string& n : names) {
            parts.push_back(n);
            visit(path + (path.back() == '/' ? "" : "/") + n, parts);
            parts.pop_back();
        }
        open.pop_back();
    }

    // An excluded path is not even looked at: what lies below it cannot stop
    // the scan.
    void visit(const std::string& path, std::vector<std::string>& parts) {
        if (!parts.empty() && excluded(options.excludes, joined(parts), false)) return;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return notFollowed(path, errno);
        if (S_ISDIR(st.st_mode)) {
            // The first test came before stat and left out patterns ending in a slash. Now that
            // this is known to be a directory, they count too.
            if (!parts.empty() && excluded(options.excludes, joined(parts), true)) return;
            return directory(path, st, parts);
        }
        if (!S_ISREG(st.st_mode)) return unstorable(path, kindOf(st));
        if (!parts.empty()) return file(path, st, parts);
        // file takes the name from the last part, so it must not be given an empty list.
        std::vector<std::string> own = {lastLevel(path)}; // no level was left of it
        if (!excluded(options.excludes, own[0], false)) file(path, st, own);
    }

    void input(const InputPath& in) {
        std::vector<std::string> parts;
        struct stat st;
        // `parts` stays empty here, so the directory's own name is neither stored, checked nor
        // matched against the excludes; its entries become the top level.
        if (in.contentsOnly && stat(in.hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return directory(in.hostPath, st, parts);
        parts = in.storedAs;
        // The levels above the last are not entered as directories of the
        // scan: their names are checked here, and an excluded one leaves
        // out what lies below it, as it would in a walk.
        std::vector<std::string> above;
        // For "a/b/c" this asks about "a" and "a/b"; visit asks about the whole path.
        for (size_t i = 0; i + 1 < parts.size(); i++) {
            above.push_back(parts[i]);
            if (excluded(options.excludes, joined(above), true)) return;
        }
        // Only a list's lines can keep a "..": a PATH loses all before its last.
        for (const std::string& part : parts)
            if (const Problem p = componentProblem(part, options.dos); p.is(ProblemCode::dotName))
                return unstorable(in.hostPath, "the name \"" + part + "\" " + describe(p) +
                                                   " (a list's paths are stored as written)");
        // nameFits is called before `fits` is looked at, so each bad level is told and not just
        // the first.
        bool fits = true;
        for (size_t i = 0; i + 1 < parts.size(); i++)
            fits = nameFits(in.hostPath, parts[i]) && fits;
        if (!fits) return;
        // The dropped prefix is told only if this path added a file, and once however many paths
        // share it.
        const size_t before = out.files.size();
        visit(in.hostPath, parts);
        const std::vector<std::string>& d = out.dropped;
        if (out.files.size() > before && !in.dropped.empty() &&
            std::find(d.begin(), d.end(), in.dropped) == d.end())
            out.dropped.push_back(in.dropped);
    }
};

// Orders stored paths as a tree: a directory's own files and subdirectories
// before a sibling whose name merely begins the same way.
bool treeOrder(const std::string& a, const std::string& b) {
    // The backslash sorts below every other character. "A\B\" thus comes before "A!\", though "!"
    // has the lower character code and would win in a plain comparison.
    auto key = [](char c) { return c == '\\' ? 0 : int(uint8_t(c)); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return key(x) < key(y); });
}

std::string seenFrom(const std::string& base, const std::string& path) {
    if (base.empty() || (!path.empty() && path[0] == '/')) return path;
    return base + (base.back() == '/' ? "" : "/") + path;
}

} // namespace

// Splits like listedPath, then removes everything up to the last "..". For "a/../../b" `dropped`
// ends as "a/../../" and only "b" is stored.
InputPath argumentPath(const std::string& path, const std::string& base) {
    InputPath p = listedPath(path, base);
    p.contentsOnly = true;
    // Each ".." climbs out of what the levels before it would make.
    for (size_t from = 0, end; from < path.size(); from = end + 1) {
        end = std::min(path.find('/', from), path.size());
        // Overwritten at each "..", so the longest prefix remains.
        if (path.compare(from, end - from, "..") == 0) p.dropped = path.substr(0, end) + "/";
    }
    auto last = std::find(p.storedAs.rbegin(), p.storedAs.rend(), "..");
    // base() of a reverse iterator points just past the element found, so the ".." goes too. With
    // none found it is begin(), and nothing is erased.
    p.storedAs.erase(p.storedAs.begin(), last.base());
    return p;
}

// "/a//b/./c" is stored as a, b, c with "/" dropped: empty parts and "." vanish, but ".." stays
// for the caller to deal with.
InputPath listedPath(const std::string& path, const std::string& base) {
    InputPath p;
    p.hostPath = seenFrom(base, path);
    if (!path.empty() && path[0] == '/') p.dropped = "/";
    size_t from = 0;
    // `from` may equal the size after a trailing slash; substr then gives an empty part, which is
    // passed over.
    while (from <= path.size()) {
        size_t slash = std::min(path.find('/', from), path.size());
        std::string part = path.substr(from, slash - from);
        if (!part.empty() && part != ".") p.storedAs.push_back(part);
        from = slash + 1;
    }
    return p;
}

bool excluded(const std::vector<std::string>& patterns, const std::string& path, bool directory) {
    for (std::string pattern : patterns) {
        // Noted before the slashes are stripped, as fnmatch must see the pattern without them.
        const bool forDirectory = !pattern.empty() && pattern.back() == '/';
        if (forDirectory && !directory) continue;
        while (!pattern.empty() && pattern.back() == '/') pattern.pop_back();
        for (size_t from = 0;; from++) {
            if (fnmatch(pattern.c_str(), path.c_str() + from, FNM_PATHNAME) == 0) return true;
            from = path.find('/', from);
            if (from == std::string::npos) break;
        }
    }
    return false;
}

// Directory first, then name, so files of one directory stand together and those at the top lead.
bool storedBefore(const InputFile& a, const InputFile& b) {
    if (a.dirName != b.dirName) return treeOrder(a.dirName, b.dirName);
    return a.name < b.name;
}

// Stable, so files with the same stored path keep the order they came in, which decides which one
// findStoredNameProblems reports.
void sortStored(std::vector<InputFile>& files) {
    std::stable_sort(files.begin(), files.end(), storedBefore);
}

InputScan scanInputs(const std::vector<InputPath>& paths, const ScanOptions& options) {
    Scanner s{options, {}, false, {}, {}};
    // If the path to skip cannot be followed, `skip` stays unused and no file is compared with it.
    s.haveSkip = !options.skip.empty() && stat(options.skip.c_str(), &s.skip) == 0;
    for (const InputPath& path : paths) s.input(path);
    sortStored(s.out.files);
    return s.out;
}

InputScan scanInputs(const std::vector<std::string>& paths, bool dos, const std::string& skip) {
    std::vector<InputPath> inputs;
    // Only the last level is stored, and a directory gives its contents.
    for (const std::string& p : paths) inputs.push_back({p, {lastLevel(p)}, true, ""});
    ScanOptions options;
    options.dos = dos;
    options.skip = skip;
    return scanInputs(inputs, options);
}

// One file may appear more than once in the result, for instance if its path is both too long and
// a duplicate.
std::vector<StoredNameProblem> findStoredNameProblems(const std::vector<InputFile>& files) {
    std::vector<StoredNameProblem> problems;
    std::map<std::string, const InputFile*> stored;
    std::set<std::string> directories; // every directory level, without its backslash
    for (size_t i = 0; i < files.size(); i++) {
        const InputFile& f = files[i];
        std::string full = f.dirName + f.name;
        if (full.size() > maxStoredPath)
            problems.push_back({i, f.hostPath + ": the stored path " + full + " is " +
                                       std::to_string(full.size()) +
                                       " characters long, more than " +
                                       std::to_string(maxStoredPath)});
        // emplace keeps the first file under a path, so each later one is reported against that
        // first one.
        auto [at, fresh] = stored.emplace(full, &f);
        if (!fresh)
            problems.push_back(
                {i, f.hostPath + ": stored as " + full + ", like " + at->second->hostPath});
        // "A\B\" adds "A" and "A\B", the form in which a file's full stored path would equal them.
        for (size_t p = f.dirName.find('\\'); p != std::string::npos;
             p = f.dirName.find('\\', p + 1))
            directories.insert(f.dirName.substr(0, p));
    }
    // A second pass, since a directory may first show up in a file later in the list.
    for (size_t i = 0; i < files.size(); i++) {
        std::string full = files[i].dirName + files[i].name;
        if (directories.count(full))
            problems.push_back({i, files[i].hostPath + ": stored as " + full +
                                       ", which is also the name of a stored directory"});
    }
    return problems;
}

std::vector<std::string> storedNameProblems(const std::vector<InputFile>& files) {
    std::vector<std::string> texts;
    for (const StoredNameProblem& p : findStoredNameProblems(files)) texts.push_back(p.text);
    return texts;
}

// `problems` must come from this same list in the same order, as its indexes are used directly.
// The order of the files kept does not change.
std::vector<InputFile> withoutProblems(const std::vector<InputFile>& files,
                                       const std::vector<StoredNameProblem>& problems) {
    std::vector<bool> left(files.size(), false);
    for (const StoredNameProblem& p : problems) left[p.file] = true;
    std::vector<InputFile> kept;
    for (size_t i = 0; i < files.size(); i++)
        if (!left[i]) kept.push_back(files[i]);
    return kept;
}

// Of several files stored alike the first stays. Where a file and a directory share a name, the
// file goes and the directory's files stay.
std::vector<InputFile> withoutUnstorable(const std::vector<InputFile>& files) {
    return withoutProblems(files, findStoredNameProblems(files));
}

} // namespace pack
