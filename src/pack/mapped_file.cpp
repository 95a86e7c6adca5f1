/*
 * Gives a file's bytes as one read-only block, mapped where possible and otherwise copied to the
 * heap. The constructor does all the work; the destructor goes by data_ and read_ to choose
 * between munmap and free. The descriptor never outlives the constructor, on success or failure.
 */
#include "pack/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pack/error.h"

namespace pack {

MappedFile::MappedFile(const std::string& path, int64_t expectedSize) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(systemError(path));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // close may change errno, so the message is made first.
        std::string e = systemError(path);
        close(fd);
        throw Error(e);
    }
    if (expectedSize >= 0 && st.st_size != expectedSize) {
        close(fd);
        throw Error(path + ": changed while the archive was being written");
    }
    size_ = size_t(st.st_size);
    // mmap refuses a length of zero, so an empty file keeps data_ null and the destructor has
    // nothing to release.
    if (size_ != 0) {
        void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            madvise(p, size_, MADV_SEQUENTIAL);
            data_ = static_cast<const uint8_t*>(p);
        } else if (errno == ENODEV) {
            // A file system that cannot map, such as the browser's: read.
            read_ = true;
            readWhole(fd, path);
        } else {
            std::string e = systemError(path);
            close(fd);
            throw Error(e);
        }
    }
    // A mapping stays valid after its descriptor is closed.
    close(fd);
}

// On failure this closes fd and frees the buffer itself, because a constructor that throws never
// gets its destructor run. On success fd is left for the constructor to close.
void MappedFile::readWhole(int fd, const std::string& path) {
    uint8_t* p = static_cast<uint8_t*>(std::malloc(size_));
    if (p == nullptr) {
        close(fd);
        throw Error(path + ": not enough memory to read it");
    }
    data_ = p;
    for (size_t done = 0; done < size_;) {
        ssize_t n = read(fd, p + done, size_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string e = n == 0 ? path + ": shrank while it was read" : systemError(path);
            close(fd);
            std::free(p);
            data_ = nullptr;
            throw Error(e);
        }
        done += size_t(n);
    }
}

MappedFile::~MappedFile() {
    if (data_ == nullptr) return;
    if (read_)
        std::free(const_cast<uint8_t*>(data_));
    else
        munmap(const_cast<uint8_t*>(data_), size_);
}

} // namespace pack
