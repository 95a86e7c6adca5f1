// A whole file mapped for reading, or read where it cannot be mapped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pack {

class MappedFile {
  public:
    // Throws Error. When `expectedSize` is given, a file of another size is
    // taken as one that changed since it was listed.
    explicit MappedFile(const std::string& path, int64_t expectedSize = -1);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    void readWhole(int fd, const std::string& path);

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool read_ = false; // read into memory, where mapping is not possible
};

} // namespace pack
