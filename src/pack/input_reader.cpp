/*
 * Reads one input in order, keeping its own position and handing it on as an explicit offset, so
 * entries kept in one archive can share a descriptor.
 */
#include "pack/input_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "pack/error.h"

namespace pack {

InputReader::InputReader(const InputFile& file) : file_(file) {
    if (file.kept.archiveFd >= 0) {
        fd_ = file.kept.archiveFd;
        return;
    }
    // Without O_NONBLOCK, opening a named pipe that has taken the file's place would wait for a
    // writer.
    own_ = openFd(file.hostPath, O_RDONLY | O_NONBLOCK);
    if (!own_.isOpen()) throw Error(systemError(file.hostPath));
    fd_ = own_.get();
    struct stat st;
    if (fstat(fd_, &st) != 0) throw Error(systemError(file.hostPath));
    if (!S_ISREG(st.st_mode)) throw Error(file.hostPath + ": is no longer a regular file");
}

size_t InputReader::read(uint8_t* to, size_t count) {
    // position_ never passes inputSize, so the subtraction cannot wrap; at the end count becomes
    // 0.
    if (count > inputSize(file_) - position_) count = size_t(inputSize(file_) - position_);
    ssize_t done = preadFull(fd_, to, count, file_.kept.offset + position_);
    if (done < 0) throw Error(systemError(file_.hostPath));
    position_ += uint64_t(done);
    return size_t(done);
}

bool InputReader::unchanged() const {
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    return position_ == inputSize(file_) &&
           (file_.kept.size != 0 || uint64_t(st.st_size) == file_.size) &&
           changeTimeOf(st) == file_.changeTime;
}

} // namespace pack
