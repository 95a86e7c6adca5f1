#include "pack/input_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pack/error.h"

namespace pack {

InputReader::InputReader(const InputFile& file) : file_(file) {
    if (file.kept.archiveFd >= 0) {
        fd_ = file.kept.archiveFd;
        return;
    }
    fd_ = open(file.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw Error(systemError(file.hostPath));
    owned_ = true;
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        std::string e = systemError(file.hostPath);
        close(fd_);
        throw Error(e);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd_);
        throw Error(file.hostPath + ": is no longer a regular file");
    }
}

InputReader::~InputReader() {
    if (owned_) close(fd_);
}

size_t InputReader::read(uint8_t* to, size_t count) {
    if (count > inputSize(file_) - position_) count = size_t(inputSize(file_) - position_);
    size_t done = 0;
    while (done < count) {
        ssize_t n =
            pread(fd_, to + done, count - done, off_t(file_.kept.offset + position_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error(systemError(file_.hostPath));
        if (n == 0) break;
        done += size_t(n);
    }
    position_ += done;
    return done;
}

bool InputReader::unchanged() const {
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    return position_ == inputSize(file_) &&
           (file_.kept.size != 0 || uint64_t(st.st_size) == file_.size) &&
           changeTimeOf(st) == file_.changeTime;
}

} // namespace pack
