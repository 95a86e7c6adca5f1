#include "dos/host/output_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/host/host_console.h"
#include "dos/host/host_path.h"

namespace {

const int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
// A directory that may be entered but not read is still one to create in,
// through a descriptor for its path alone; its names are then found only
// when a create meets them.
const int unreadableFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Exclusive: nothing that exists is ever opened, so neither a link nor a
// FIFO is.
const int fileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Trees with more directories than a process may hold open keep the most
// recently used ones open, at most 64 and half what the process may hold,
// and open the others again when needed.
int openMost() {
    static int most = [] {
        rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= 128) return 64;
        return std::max(2, int(limit.rlim_cur / 2));
    }();
    return most;
}

struct Directory {
    Directory* parent; // null for the destination
    std::string name;  // in the parent; for the destination its host path
    std::string where; // the host path, for reports
    // Why it cannot be used, and the path at fault (it or a level above);
    // empty when it can.
    std::string failure, failedAt;
    int flags = directoryFlags;
    int fd = -1; // -1 while closed
    unsigned long lastUse = 0;
    bool listed = false;
    std::vector<std::string> names; // as listed, then as the run adds them
    // The index of a name in `names` by each key that answersTo compares;
    // a key's first name stays.
    std::unordered_map<std::string, size_t> exact, lower, upper;
};

// By the DOS path that names them, behind the byte storedStart.
std::unordered_map<std::string, std::unique_ptr<Directory>> directories;
std::unordered_set<std::string> destinationLevelsMade;
int openCount = 0;
unsigned long uses = 0;

bool isSeparator(uint8_t c) { return c == '\\' || c == '/'; }

std::string keyOf(const uint8_t* path, uint8_t storedStart, uint8_t end) {
    std::string key(1, char(storedStart));
    return key.append(reinterpret_cast<const char*>(path), end);
}

std::string join(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + '/' + name;
}

void closeOldest() {
    Directory* oldest = nullptr;
    for (auto& entry : directories) {
        Directory* d = entry.second.get();
        if (d->fd >= 0 && (oldest == nullptr || d->lastUse < oldest->lastUse)) oldest = d;
    }
    if (oldest == nullptr) return;
    close(oldest->fd);
    oldest->fd = -1;
    openCount--;
}

// Why `name` in the directory `at` is no directory to enter.
std::string whyNotEntered(int at, const std::string& name, int error) {
    struct stat st;
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return "is a symbolic link";
    return std::strerror(error);
}

void inheritFailure(Directory& d, const Directory& parent) {
    d.failure = parent.failure;
    d.failedAt = parent.failedAt;
}

int descriptor(Directory& d) {
    d.lastUse = ++uses;
    if (d.fd >= 0 || !d.failure.empty()) return d.fd;
    int at = AT_FDCWD;
    if (d.parent != nullptr) {
        at = descriptor(*d.parent);
        if (at < 0) {
            inheritFailure(d, *d.parent);
            return -1;
        }
    }
    if (openCount >= openMost()) closeOldest();
    // The destination is the user's choice: a link there is followed.
    int followed = d.parent != nullptr ? 0 : O_NOFOLLOW;
    int fd = openat(at, d.name.c_str(), d.flags & ~followed);
    if (fd < 0 && errno == EACCES && d.flags == directoryFlags) {
        d.flags = unreadableFlags;
        d.listed = true;
        fd = openat(at, d.name.c_str(), d.flags & ~followed);
    }
    if (fd < 0) {
        d.failure = whyNotEntered(at, d.name, errno);
        d.failedAt = d.where;
        return -1;
    }
    d.fd = fd;
    openCount++;
    return fd;
}

void add(Directory& d, const std::string& name) {
    if (d.exact.count(name)) return;
    size_t i = d.names.size();
    d.names.push_back(name);
    d.exact.emplace(name, i);
    d.lower.emplace(asciiLowerCase(name), i);
    d.upper.emplace(dosUpperCase(name), i);
}

void list(Directory& d) {
    if (d.listed) return;
    d.listed = true;
    int fd = descriptor(d);
    if (fd < 0) return;
    // The copy is the one the listing reads and closes.
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy < 0 ? nullptr : fdopendir(copy);
    if (listing == nullptr) {
        if (copy >= 0) close(copy);
        return;
    }
    while (const dirent* e = readdir(listing))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            add(d, e->d_name);
    closedir(listing);
}

// The existing name in `d` that answers to `name`: an exact match first,
// else the first listed that answers.
bool find(Directory& d, const std::string& name, std::string& found) {
    list(d);
    if (d.exact.count(name)) {
        found = name;
        return true;
    }
    size_t best = SIZE_MAX;
    if (auto l = d.lower.find(asciiLowerCase(name)); l != d.lower.end()) best = l->second;
    if (auto u = d.upper.find(name); u != d.upper.end()) best = std::min(best, u->second);
    if (best == SIZE_MAX) return false;
    found = d.names[best];
    return true;
}

Directory& remember(const std::string& key, std::unique_ptr<Directory> d) {
    return *(directories[key] = std::move(d));
}

Directory& destination(const uint8_t* path, uint8_t storedStart) {
    std::string key = keyOf(path, storedStart, storedStart);
    if (auto d = directories.find(key); d != directories.end()) return *d->second;
    std::string dos(reinterpret_cast<const char*>(path), storedStart);
    auto d = std::make_unique<Directory>();
    d->parent = nullptr;
    d->name = hostPath(reinterpret_cast<const unsigned char*>(dos.c_str()));
    if (d->name.empty()) d->name.push_back('.'); // the current directory
    d->where = d->name;
    return remember(key, std::move(d));
}

// Where the last component of path[storedStart, end) begins.
uint8_t lastComponent(const uint8_t* path, uint8_t storedStart, uint8_t end) {
    uint8_t at = end;
    while (at > storedStart && !isSeparator(path[at - 1])) at--;
    return at;
}

// The directory that path[0, end) names; its levels below the destination
// are made when `make` is set, else a missing one gives null.
Directory* directoryAt(const uint8_t* path, uint8_t storedStart, uint8_t end, bool make) {
    if (end <= storedStart) return &destination(path, storedStart);
    std::string key = keyOf(path, storedStart, end);
    if (auto d = directories.find(key); d != directories.end()) return d->second.get();
    uint8_t start = lastComponent(path, storedStart, end);
    Directory* parent = directoryAt(path, storedStart,
                                    start > storedStart ? uint8_t(start - 1) : storedStart, make);
    if (parent == nullptr) return nullptr;
    std::string name(reinterpret_cast<const char*>(path) + start, end - start);
    auto d = std::make_unique<Directory>();
    d->parent = parent;
    d->name = name;
    d->where = join(parent->where, name);
    int at = descriptor(*parent);
    if (at < 0) {
        inheritFailure(*d, *parent);
        return &remember(key, std::move(d));
    }
    std::string found;
    if (find(*parent, name, found)) {
        d->name = found;
        d->where = join(parent->where, found);
    } else if (!make) {
        return nullptr;
    } else if (mkdirat(at, name.c_str(), 0777) == 0) {
        add(*parent, name);
        d->listed = true; // new, so empty
    } else if (errno != EEXIST) {
        d->failure = std::strerror(errno);
        d->failedAt = d->where;
    }
    return &remember(key, std::move(d));
}

int refuse(const std::string& where, const std::string& reason) {
    consoleNoteCause(where, reason);
    return -1;
}

int refuseFor(const std::string& where) { return refuse(where, std::strerror(errno)); }

} // namespace

void outputMakeDirectory(const uint8_t* path, uint8_t storedStart) {
    size_t length = std::strlen(reinterpret_cast<const char*>(path));
    if (length < storedStart) {
        // The destination's own levels, which may hold links; made once.
        if (destinationLevelsMade.insert(std::string(reinterpret_cast<const char*>(path))).second)
            mkdir(hostPath(path).c_str(), 0777);
        return;
    }
    directoryAt(path, storedStart, uint8_t(length), true);
}

bool outputExists(const uint8_t* path, uint8_t storedStart) {
    uint8_t end = uint8_t(std::strlen(reinterpret_cast<const char*>(path)));
    uint8_t start = lastComponent(path, storedStart, end);
    Directory* d = directoryAt(path, storedStart,
                               start > storedStart ? uint8_t(start - 1) : storedStart, false);
    int at = d != nullptr ? descriptor(*d) : -1;
    if (at < 0) return false;
    std::string name(reinterpret_cast<const char*>(path) + start, end - start), found;
    struct stat st;
    // A directory that could not be listed is asked for the name itself.
    return find(*d, name, found) || fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int outputCreate(const uint8_t* path, uint8_t storedStart, const struct stat* archive,
                 std::string& where) {
    uint8_t end = uint8_t(std::strlen(reinterpret_cast<const char*>(path)));
    uint8_t start = lastComponent(path, storedStart, end);
    std::string name(reinterpret_cast<const char*>(path) + start, end - start);
    Directory* d = directoryAt(path, storedStart,
                               start > storedStart ? uint8_t(start - 1) : storedStart, false);
    if (d == nullptr) {
        where = reinterpret_cast<const char*>(path);
        return refuse(where, std::strerror(ENOENT));
    }
    where = join(d->where, name);
    int at = descriptor(*d);
    if (at < 0) return refuse(d->failedAt, d->failure);
    std::string found;
    if (!find(*d, name, found)) {
        int fd = openat(at, name.c_str(), fileFlags, 0666);
        if (fd >= 0) {
            add(*d, name);
            return fd;
        }
        if (errno != EEXIST) return refuseFor(where);
        found = name; // in a directory that could not be listed
    }
    where = join(d->where, found);
    struct stat st;
    if (fstatat(at, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return refuse(where, "is a symbolic link");
        if (!S_ISREG(st.st_mode)) return refuse(where, "is not a regular file");
        if (archive != nullptr && st.st_dev == archive->st_dev && st.st_ino == archive->st_ino)
            return refuse(where, "is the archive itself");
        // A file that may not be written stays, as it would when written in
        // place, and as DOS keeps a read-only file.
        if (faccessat(at, found.c_str(), W_OK, 0) != 0) return refuseFor(where);
        // Replaced, not cut: another link to it keeps its contents.
        if (unlinkat(at, found.c_str(), 0) != 0) return refuseFor(where);
    } else if (errno != ENOENT) {
        return refuseFor(where);
    }
    int fd = openat(at, found.c_str(), fileFlags, 0666);
    return fd >= 0 ? fd : refuseFor(where);
}

void outputForget() {
    for (auto& entry : directories)
        if (entry.second->fd >= 0) close(entry.second->fd);
    directories.clear();
    destinationLevelsMade.clear();
    openCount = 0;
    uses = 0;
}
