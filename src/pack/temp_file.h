// The file an archive is written to before it takes the archive's name.
#pragma once
#include <sys/stat.h>

#include <string>

#include "pack/fd.h"

namespace pack {

// Beside the archive, so that taking its name is one rename; removed unless
// committed, also when a signal ends korval half-way (every signal whose
// default ends the program and that korval was not told to ignore).
//
// A target that is a symbolic link is the file it leads to: that file is
// replaced, beside it, and the link stays. A file replaced keeps its mode,
// and its owner and group where korval may give them; names it has besides
// the target (hard links) keep the old file, since writing over it in place
// could lose it half-way.
class TempFile {
  public:
    // Throws Error, also for a symbolic link that leads to no file.
    explicit TempFile(const std::string& target);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_.get(); }
    // The hard links of the file replaced besides the target, which keep it.
    unsigned otherNames() const { return replaces_ ? unsigned(old_.st_nlink) - 1 : 0; }
    // Gives the file the replaced one's mode, owner and group (a new one
    // may run, as far as the umask lets it), closes it and gives it the
    // target's name. Throws Error.
    void commit();

  private:
    void takeOldMode();

    std::string target_, path_;
    Fd fd_;
    mode_t newMode_ = 0; // of a file that replaces none: as the umask lets it run
    bool committed_ = false;
    bool replaces_ = false; // a regular file stands at the target
    struct stat old_ = {};
};

// Whether `name` is that of a temporary file as TempFile names them.
bool isTempFileName(const std::string& name);

} // namespace pack
