// Archives through standard input and output. The format is read from its
// end (the trailer leads to the header) and written out of order (the
// directory last), so a pipe is spooled through a temporary file that has no
// name: nothing is left behind, however korval ends.
#pragma once
#include <memory>
#include <string>

#include "pack/fd.h"

namespace cli {

class Spool {
  public:
    Spool(); // throws pack::Error
    int fd() const { return fd_.get(); }
    // A name that opens the same file, for readers that take a path.
    std::string path() const;

  private:
    pack::Fd fd_;
};

// The archive an ARCHIVE operand names: a file, or for "-" standard input,
// taken as it is when it is a regular file, else spooled; a named pipe is
// spooled too.
class ArchiveSource {
  public:
    explicit ArchiveSource(const std::string& operand); // throws pack::Error
    const std::string& path() const { return path_; }   // to open
    const std::string& name() const { return name_; }   // for messages

  private:
    void spool(int fd); // all of it, into spool_
    std::unique_ptr<Spool> spool_;
    std::string path_, name_;
};

// Sends the whole of `fd` to standard output.
void copyToStandardOutput(int fd);

// Refuses to write an archive to a terminal.
void refuseTerminalOutput();

} // namespace cli
