#include "cli/pipes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pack/error.h"

namespace cli {

namespace {

// No archive that korval writes is larger than 4 GiB, stub included, as
// every offset is 32 bits; another's may put a stub in front of that, for
// which 16 MiB is far more room than any extractor takes. Beyond, a pipe
// is no archive, and copying it on would only fill the disk.
const uint64_t largestArchive = (uint64_t(1) << 32) + (uint64_t(16) << 20);

// Zeros are left as a hole in the copy, in blocks of this size.
const size_t holeBlock = 64 << 10;

bool allZero(const uint8_t* b, size_t n) {
    static const uint8_t zeros[holeBlock] = {};
    return n == holeBlock && std::memcmp(b, zeros, n) == 0;
}

void writeAll(int fd, const uint8_t* b, size_t n, const char* what) {
    while (n > 0) {
        ssize_t w = write(fd, b, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw pack::Error(pack::systemError(what));
        b += w;
        n -= size_t(w);
    }
}

} // namespace

Spool::Spool() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/korval-XXXXXX";
    fd_ = mkstemp(path.data());
    if (fd_ < 0)
        throw pack::Error(pack::systemError("cannot create a temporary file in " +
                                            path.substr(0, path.rfind('/'))));
    unlink(path.c_str());
}

Spool::~Spool() { close(fd_); }

std::string Spool::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

ArchiveSource::ArchiveSource(const std::string& operand) : path_(operand), name_(operand) {
    struct stat st;
    if (operand != "-") {
        // A pipe by name, such as /dev/stdin or a shell's <(...), is read as
        // standard input is; anything else is left to the archive reader.
        if (stat(operand.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
        struct File {
            int fd;
            ~File() { close(fd); }
        } pipe{open(operand.c_str(), O_RDONLY | O_CLOEXEC)};
        if (pipe.fd < 0) throw pack::Error(pack::systemError(operand));
        spool(pipe.fd);
        return;
    }
    name_ = "standard input";
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        path_ = "/proc/self/fd/0";
        return;
    }
    if (isatty(STDIN_FILENO))
        throw pack::Error("will not read an archive from a terminal; pipe one in or name a file");
    spool(STDIN_FILENO);
}

void ArchiveSource::spool(int fd) {
    spool_ = std::make_unique<Spool>();
    const std::string copy = "the copy of " + name_;
    std::vector<uint8_t> b(holeBlock);
    uint64_t size = 0;
    for (size_t filled = 0;;) {
        ssize_t n = read(fd, b.data() + filled, b.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw pack::Error(pack::systemError(name_));
        filled += size_t(n);
        if (filled < b.size() && n != 0) continue;
        if (size + filled > largestArchive)
            throw pack::Error(name_ + " is larger than any archive");
        if (allZero(b.data(), filled)) {
            if (lseek(spool_->fd(), off_t(filled), SEEK_CUR) < 0)
                throw pack::Error(pack::systemError(copy));
        } else {
            writeAll(spool_->fd(), b.data(), filled, copy.c_str());
        }
        size += filled;
        filled = 0;
        if (n == 0) break;
    }
    // A hole at the end is the file's size too.
    if (ftruncate(spool_->fd(), off_t(size)) != 0) throw pack::Error(pack::systemError(copy));
    path_ = spool_->path();
}

void copyToStandardOutput(int fd) {
    std::vector<uint8_t> b(1 << 20);
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, b.data(), b.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw pack::Error(pack::systemError("the archive's temporary file"));
        if (n == 0) return;
        writeAll(STDOUT_FILENO, b.data(), size_t(n), "standard output");
        at += n;
    }
}

void refuseTerminalOutput() {
    if (isatty(STDOUT_FILENO))
        throw pack::Error("will not write an archive to a terminal; redirect standard output "
                          "or name a file");
}

} // namespace cli
