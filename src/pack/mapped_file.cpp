#include "pack/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pack/error.h"

namespace pack {

MappedFile::MappedFile(const std::string& path, int64_t expectedSize) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(systemError(path));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        std::string e = systemError(path);
        close(fd);
        throw Error(e);
    }
    if (expectedSize >= 0 && st.st_size != expectedSize) {
        close(fd);
        throw Error(path + ": changed while the archive was being written");
    }
    size_ = size_t(st.st_size);
    if (size_ != 0) {
        void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            std::string e = systemError(path);
            close(fd);
            throw Error(e);
        }
        madvise(p, size_, MADV_SEQUENTIAL);
        data_ = static_cast<const uint8_t*>(p);
    }
    close(fd);
}

MappedFile::~MappedFile() {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
}

} // namespace pack
