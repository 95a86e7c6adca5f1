// The file an archive is written to before it takes the archive's name.
#pragma once
#include <string>

namespace pack {

// Beside the archive, so that taking its name is one rename; removed unless
// committed, also when a signal ends korval half-way (every signal whose
// default ends the program and that korval was not told to ignore).
class TempFile {
  public:
    // Throws Error.
    explicit TempFile(const std::string& target);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    // Closes the file and gives it the target's name. Throws Error.
    void commit();

  private:
    std::string target_, path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Whether `name` is that of a temporary file as TempFile names them.
bool isTempFileName(const std::string& name);

} // namespace pack
