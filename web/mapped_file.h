// A whole file mapped for reading, or read where it cannot be mapped, as in
// the browser's file systems.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace web {

class MappedFile {
  public:
    explicit MappedFile(const std::string& path); // throws pack::Error
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool read_ = false; // read into memory, where mapping is not possible
};

} // namespace web
