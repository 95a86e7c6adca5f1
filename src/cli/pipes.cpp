#include "cli/pipes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pack/error.h"
#include "pack/fd.h"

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

void writeAll(int fd, const uint8_t* b, size_t n, const std::string& what) {
    if (!pack::writeFull(fd, b, n)) throw pack::Error(pack::systemError(what));
}

} // namespace

Spool::Spool() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/korval-XXXXXX";
    fd_.reset(mkstemp(path.data()));
    if (!fd_.isOpen())
        throw pack::Error(pack::systemError("cannot create a temporary file in " +
                                            path.substr(0, path.rfind('/'))));
    unlink(path.c_str());
}

std::string Spool::path() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

ArchiveSource::ArchiveSource(const std::string& operand) : path_(operand), name_(operand) {
    struct stat st;
    if (operand != "-") {
        // A pipe by name, such as /dev/stdin or a shell's <(...), is read as
        // standard input is; anything else is left to the archive reader.
        if (stat(operand.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
        const pack::Fd pipe = pack::openFd(operand, O_RDONLY);
        if (!pipe.isOpen()) throw pack::Error(pack::systemError(operand));
        spool(pipe.get());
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
    for (;;) {
        const ssize_t n = pack::readFull(fd, b.data(), b.size());
        if (n < 0) throw pack::Error(pack::systemError(name_));
        const size_t filled = size_t(n);
        if (size + filled > largestArchive)
            throw pack::Error(name_ + " is larger than any archive");
        if (allZero(b.data(), filled)) {
            if (lseek(spool_->fd(), off_t(filled), SEEK_CUR) < 0)
                throw pack::Error(pack::systemError(copy));
        } else {
            writeAll(spool_->fd(), b.data(), filled, copy);
        }
        size += filled;
        if (filled < b.size()) break;
    }
    // A hole at the end is the file's size too.
    if (ftruncate(spool_->fd(), off_t(size)) != 0) throw pack::Error(pack::systemError(copy));
    path_ = spool_->path();
}

void copyToStandardOutput(int fd) {
    std::vector<uint8_t> b(1 << 20);
    for (uint64_t at = 0;;) {
        const ssize_t n = pack::preadFull(fd, b.data(), b.size(), at);
        if (n < 0) throw pack::Error(pack::systemError("the archive's temporary file"));
        if (n == 0) return;
        writeAll(STDOUT_FILENO, b.data(), size_t(n), "standard output");
        at += uint64_t(n);
    }
}

void refuseTerminalOutput() {
    if (isatty(STDOUT_FILENO))
        throw pack::Error("will not write an archive to a terminal; redirect standard output "
                          "or name a file");
}

} // namespace cli
