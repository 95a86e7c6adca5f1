// A fresh empty directory below the system's temporary directory, removed
// with everything in it when the object goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes the file `name` below it, making the directories on the way.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::string path_;
};
