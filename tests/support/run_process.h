// Runs a program as a user would, in a chosen directory, and captures what
// it prints and its exit code.
#pragma once
#include <string>
#include <vector>

struct Ran {
    std::string out, err;
    int exitCode = -1;
};

// With `fileSizeLimit` set, no file can grow beyond it: a write that would
// fails with EFBIG, as on a full disk (SIGXFSZ is ignored).
Ran runProcess(const std::vector<std::string>& argv, const std::string& cwd,
               long fileSizeLimit = -1);

// A fresh empty directory below the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes, bool executable = false);
bool pathExists(const std::string& path);
// Every regular file below `dir`, as "relative/path=size", sorted.
std::vector<std::string> listTree(const std::string& dir);
