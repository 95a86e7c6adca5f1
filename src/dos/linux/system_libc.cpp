// The system calls through the C library, for the hosted builds: the
// sanitizers see every buffer passed, and the web page's C library stands in
// for a kernel.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dos/linux/system.h"

namespace sys {

namespace {

// Linux's numbers for the errors the layer tells apart; others as they come.
long failed() {
    switch (errno) {
    case ENOENT: return -noEntry;
    case EINTR: return -interrupted;
    case EACCES: return -noAccess;
    case EEXIST: return -exists;
    case ENOTDIR: return -notDirectory;
    case ENFILE: return -systemFull;
    case EMFILE: return -processFull;
    default: return -errno;
    }
}

long answer(long r) { return r < 0 ? failed() : r; }

long convert(int r, const struct stat& st, Status* status) {
    if (r != 0) return failed();
    status->device = uint64_t(st.st_dev);
    status->inode = uint64_t(st.st_ino);
    status->size = uint64_t(st.st_size);
    status->kind = S_ISREG(st.st_mode)   ? regularFile
                   : S_ISDIR(st.st_mode) ? directory
                   : S_ISLNK(st.st_mode) ? symbolicLink
                                         : otherKind;
    return 0;
}

int fdOrFailure(int fd) { return fd < 0 ? int(failed()) : fd; }

} // namespace

long statusAt(int at, const char* name, bool follow, Status* status) {
    struct stat st;
    return convert(fstatat(at, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW), st, status);
}

long statusOf(int fd, Status* status) {
    struct stat st;
    return convert(fstat(fd, &st), st, status);
}

int openForReading(const char* path) {
    return fdOrFailure(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

int openDirectory(int at, const char* name, bool follow, bool pathOnly) {
    int flags = (pathOnly ? O_PATH : O_RDONLY | O_NONBLOCK) | O_DIRECTORY | O_CLOEXEC;
    return fdOrFailure(openat(at, name, follow ? flags : flags | O_NOFOLLOW));
}

int createFile(int at, const char* name) {
    return fdOrFailure(
        openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

long makeDirectory(int at, const char* name) { return answer(mkdirat(at, name, 0777)); }

long removeFile(int at, const char* name) { return answer(unlinkat(at, name, 0)); }

long mayWrite(int at, const char* name) { return answer(faccessat(at, name, W_OK, 0)); }

// A transfer of what the system gives at once, through interruptions: the
// layer above takes short ones as the kernel's own calls give them.
template <class Call> long uninterrupted(Call call) {
    for (;;) {
        ssize_t r = call();
        if (r >= 0 || errno != EINTR) return answer(r);
    }
}

long read(int fd, void* to, size_t count) {
    return uninterrupted([&] { return ::read(fd, to, count); });
}

long readAt(int fd, void* to, size_t count, uint64_t offset) {
    return uninterrupted([&] { return pread(fd, to, count, off_t(offset)); });
}

long write(int fd, const void* from, size_t count) {
    return uninterrupted([&] { return ::write(fd, from, count); });
}

void close(int fd) { ::close(fd); }

bool isTerminal(int fd) { return isatty(fd) == 1; }

// The stream reads a copy of the descriptor, which it closes at its end.
long startListing(Listing& l, int fd) {
    l.fd = fd;
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* stream = copy < 0 ? nullptr : fdopendir(copy);
    if (stream == nullptr) {
        long why = failed();
        if (copy >= 0) ::close(copy);
        return why;
    }
    rewinddir(stream);
    l.stream = stream;
    l.failed = false;
    return 0;
}

const char* nextName(Listing& l) {
    errno = 0;
    const dirent* e = readdir(static_cast<DIR*>(l.stream));
    if (e == nullptr) l.failed = errno != 0;
    return e != nullptr ? e->d_name : nullptr;
}

void endListing(Listing& l) {
    closedir(static_cast<DIR*>(l.stream));
    l.stream = nullptr;
}

void ignoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

void exit(int code) { ::exit(code); }

} // namespace sys
