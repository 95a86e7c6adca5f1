// An open file descriptor that closes itself, and reads and writes that
// move every byte asked for: the loops over EINTR and short transfers,
// written once.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace pack {

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    // Closes the one held, whose close can no longer fail anything, and
    // holds `fd`.
    void reset(int fd = -1);
    // Closes it; false, with errno, when the close reports an error, which
    // for a file written means its bytes may not all be there.
    bool close();

  private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC; not open when it fails, with errno.
Fd openFd(const std::string& path, int flags, mode_t mode = 0);

// The bytes read: all `count` unless the file ends first; -1 with errno.
ssize_t readFull(int fd, uint8_t* to, size_t count);
ssize_t preadFull(int fd, uint8_t* to, size_t count, uint64_t offset);
// Whether all `count` bytes were written; false with errno (EIO where the
// system wrote nothing and named no error).
bool writeFull(int fd, const uint8_t* from, size_t count);
bool pwriteFull(int fd, const uint8_t* from, size_t count, uint64_t offset);

} // namespace pack
