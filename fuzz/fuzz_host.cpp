// Whole extractions on the host's DOS services, into a destination that
// already holds files, directories, links and FIFOs: nothing outside the
// destination changes (no link is followed, in a directory level or in the
// file itself, and no file linked elsewhere is cut), every link and FIFO in
// it stays as it was, and no open blocks.
//
// A temporary root holds the destination `dest`, the archive, and `outside`
// with the file VICTIM and the FIFO PIPE, which the links point to.
//
// The input: a count of existing entries (at most 16), each a kind, a parent
// and a name (a length byte and the bytes); a count of archived files (at
// most 16), each a directory name, a file name and data (each a length byte
// and the bytes), stored in that order. Kinds, by value % 10: a file, a
// directory, links to VICTIM, to `outside`, to a missing file there, to
// "..", to PIPE and to /dev/null, a hard link to VICTIM, a FIFO. The parent
// (value % (index + 1)) is the destination, or the directory made by an
// earlier entry.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/linux/host_start.h"
#include "dos/linux/output_tree.h"
#include "front/extraction.h"
#include "fuzz_check.h"
#include "support/test_archive.h"

using namespace dos::linuxhost;

namespace {

using Bytes = std::vector<uint8_t>;

enum Kind {
    file,
    directory,
    toVictim,
    toOutside,
    toMissing,
    toParent,
    toPipe,
    toNull,
    hardLink,
    fifo
};
const int kinds = 10;

std::string root;

void removeRoot() { std::filesystem::remove_all(root); }

void makeRoot() {
    // Few descriptors, so that the output tree closes directories it holds
    // open and has to open them again, links refused as the first time.
    rlimit few;
    FUZZ_CHECK(getrlimit(RLIMIT_NOFILE, &few) == 0);
    few.rlim_cur = std::min<rlim_t>(few.rlim_cur, 48);
    FUZZ_CHECK(setrlimit(RLIMIT_NOFILE, &few) == 0);
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base && std::strlen(base) < 40 ? base : "/tmp") +
                          "/korval-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    root = pattern;
    std::atexit(removeRoot);
    FUZZ_CHECK(mkdir((root + "/outside").c_str(), 0777) == 0);
    std::ofstream(root + "/outside/VICTIM") << "the victim's bytes";
    FUZZ_CHECK(mkfifo((root + "/outside/PIPE").c_str(), 0666) == 0);
}

// What lstat tells of `path`, a link's target included.
std::string describe(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "link " + std::filesystem::read_symlink(path).string();
    if (S_ISDIR(st.st_mode)) return "directory";
    if (S_ISREG(st.st_mode)) return "file";
    return "other " + std::to_string(st.st_mode & S_IFMT);
}

// Everything below `dir` but `skip`, as "path type contents", links and
// FIFOs never followed or opened.
void snapshot(const std::string& dir, const std::string& skip,
              std::map<std::string, std::string>& out) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string path = e.path().string();
        if (path == skip) continue;
        std::string& d = out[path] = describe(path);
        if (d == "directory") snapshot(path, skip, out);
        if (d != "file") continue;
        std::ifstream f(path, std::ios::binary);
        d.push_back(' ');
        d.append(std::istreambuf_iterator<char>(f), {});
    }
}

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool take(uint8_t& b) {
        if (p == end) return false;
        b = *p++;
        return true;
    }
    bool take(std::string& s) {
        uint8_t n;
        if (!take(n) || size_t(end - p) < n) return false;
        s.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        return true;
    }
};

struct Made {
    std::string path;
    Kind kind;
    std::string was; // as described when it was made
};

// Makes one entry below `parent` without following anything on the way.
bool make(const std::string& parent, const std::string& name, Kind kind) {
    int at = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    FUZZ_CHECK(at >= 0);
    const std::string outside = root + "/outside";
    int r = 0;
    switch (kind) {
    case file: {
        int fd = openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        r = fd < 0 ? -1 : int(write(fd, "old", 3)) - 3;
        if (fd >= 0) close(fd);
        break;
    }
    case directory: r = mkdirat(at, name.c_str(), 0777); break;
    case toVictim: r = symlinkat((outside + "/VICTIM").c_str(), at, name.c_str()); break;
    case toOutside: r = symlinkat(outside.c_str(), at, name.c_str()); break;
    case toMissing: r = symlinkat((outside + "/NEW").c_str(), at, name.c_str()); break;
    case toParent: r = symlinkat("..", at, name.c_str()); break;
    case toPipe: r = symlinkat((outside + "/PIPE").c_str(), at, name.c_str()); break;
    case toNull: r = symlinkat("/dev/null", at, name.c_str()); break;
    case hardLink: r = linkat(AT_FDCWD, (outside + "/VICTIM").c_str(), at, name.c_str(), 0); break;
    case fifo: r = mkfifoat(at, name.c_str(), 0666); break;
    }
    close(at);
    return r == 0;
}

std::string hostName(std::string s) {
    std::erase(s, '/');
    std::erase(s, '\0');
    return s == "." || s == ".." ? "" : s;
}

std::string storedName(std::string s) {
    std::erase(s, '\0');
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (root.empty()) makeRoot();
    const std::string dest = root + "/dest";
    const std::string archivePath = root + "/archive";
    std::filesystem::remove_all(dest);
    FUZZ_CHECK(mkdir(dest.c_str(), 0777) == 0);

    Reader in = {data, data + size};
    std::vector<Made> made;
    uint8_t count = 0;
    in.take(count);
    for (int i = 0; i < count % 17; i++) {
        uint8_t kind, parent;
        std::string name;
        if (!in.take(kind) || !in.take(parent) || !in.take(name)) break;
        name = hostName(name);
        if (name.empty()) continue;
        size_t p = parent % (made.size() + 1);
        std::string under = p == 0 || made[p - 1].kind != directory ? dest : made[p - 1].path;
        Made m = {under + "/" + name, Kind(kind % kinds), ""};
        if (!make(under, name, m.kind)) continue;
        m.was = describe(m.path);
        made.push_back(m);
    }
    std::map<std::string, std::vector<testarchive::File>> byDirectory;
    std::vector<std::string> order;
    in.take(count);
    for (int i = 0; i < count % 17; i++) {
        std::string dirName, name, bytes;
        if (!in.take(dirName) || !in.take(name) || !in.take(bytes)) break;
        dirName = storedName(dirName);
        if (!byDirectory.count(dirName)) order.push_back(dirName);
        byDirectory[dirName].push_back(
            {storedName(name), testarchive::stored(testarchive::text(bytes))});
    }
    std::vector<testarchive::Entry> entries;
    for (const std::string& d : order) entries.push_back({d, byDirectory[d]});
    Bytes program = testarchive::archive({}, entries);
    std::ofstream(archivePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(program.data()), std::streamsize(program.size()));

    std::map<std::string, std::string> before, after;
    snapshot(root, dest, before);

    const char* words[] = {"molv", dest.c_str(), "-s"};
    FUZZ_CHECK(hostSetCommandTail(3, words));
    hostSetOwnPath(archivePath.c_str());
    front::RunState run{};
    front::startRun(run);
    front::extractArchive(run);
    if (run.archiveHandle != 0) dos::dosClose(run.archiveHandle);
    outputForget();

    snapshot(root, dest, after);
    FUZZ_CHECK(before == after);
    // Regular files may have been replaced; nothing else.
    for (const Made& m : made)
        if (m.kind != file && m.kind != hardLink) FUZZ_CHECK(describe(m.path) == m.was);
    return 0;
}
