#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "pack/error.h"
#include "pack/fd.h"

namespace web {

MappedFile::MappedFile(const std::string& path) {
    pack::Fd fd = pack::openFd(path, O_RDONLY);
    if (!fd.isOpen()) throw pack::Error(pack::systemError(path));
    struct stat st;
    if (fstat(fd.get(), &st) != 0) throw pack::Error(pack::systemError(path));
    size_ = size_t(st.st_size);
    if (size_ == 0) return;
    void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (p != MAP_FAILED) {
        madvise(p, size_, MADV_SEQUENTIAL);
        data_ = static_cast<const uint8_t*>(p);
        return;
    }
    if (errno != ENODEV) throw pack::Error(pack::systemError(path));
    // A file system that cannot map, such as the browser's: read.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size_));
    if (bytes == nullptr) throw pack::Error(path + ": not enough memory to read it");
    const ssize_t n = pack::readFull(fd.get(), bytes, size_);
    if (n < 0 || size_t(n) != size_) {
        const std::string e = n < 0 ? pack::systemError(path) : path + ": shrank while it was read";
        std::free(bytes);
        throw pack::Error(e);
    }
    data_ = bytes;
    read_ = true;
}

MappedFile::~MappedFile() {
    if (data_ == nullptr) return;
    if (read_)
        std::free(const_cast<uint8_t*>(data_));
    else
        munmap(const_cast<uint8_t*>(data_), size_);
}

} // namespace web
