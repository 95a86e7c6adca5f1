/*
 * Moves whole buffers through read, pread, write and pwrite, all by the one loop in transfer. The
 * readers return its count, so the end of a file shows as fewer bytes; the writers pass it to
 * whole, which makes a short count a failure.
 */
#include "pack/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pack {

namespace {

// Calls `step(done)` until `count` bytes are moved or it moves none,
// through interruptions: the bytes moved, or -1 with errno.
template <class Step> ssize_t transfer(size_t count, Step step) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = step(done);
        if (n < 0 && errno == EINTR) continue;
        // The bytes moved before the error are not reported.
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool whole(ssize_t moved, size_t count) {
    // No call failed here, so errno would hold something stale; a caller that words its message
    // from it needs a reason.
    if (moved >= 0 && size_t(moved) < count) errno = EIO;
    return moved >= 0 && size_t(moved) == count;
}

} // namespace

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

// The descriptor is given up before the close, so the destructor does not close it again after a
// failure. Holding none counts as success.
bool Fd::close() { return fd_ < 0 || ::close(release()) == 0; }

Fd openFd(const std::string& path, int flags, mode_t mode) {
    return Fd(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

ssize_t readFull(int fd, uint8_t* to, size_t count) {
    return transfer(count, [&](size_t done) { return ::read(fd, to + done, count - done); });
}

ssize_t preadFull(int fd, uint8_t* to, size_t count, uint64_t offset) {
    return transfer(count, [&](size_t done) {
        return ::pread(fd, to + done, count - done, off_t(offset + done));
    });
}

bool writeFull(int fd, const uint8_t* from, size_t count) {
    return whole(
        transfer(count, [&](size_t done) { return ::write(fd, from + done, count - done); }),
        count);
}

bool pwriteFull(int fd, const uint8_t* from, size_t count, uint64_t offset) {
    return whole(transfer(count,
                          [&](size_t done) {
                              return ::pwrite(fd, from + done, count - done, off_t(offset + done));
                          }),
                 count);
}

} // namespace pack
