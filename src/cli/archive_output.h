// Where korval writes an archive, and what it will not write over.
#pragma once
#include <string>
#include <vector>

#include "pack/archive_writer.h"

namespace cli {

// Refuses a directory, and anything but one of our archives unless `force`
// is given: korval never replaces other files unasked. The answer says what
// is replaced, for the closing line; "" when nothing is.
std::string refuseToReplace(const std::string& path, bool force);

// Refuses a path whose file name DOS would not run, for an archive behind a
// DOS stub.
void refuseDosProgramName(const std::string& path);

// Writes to `path` through a temporary file and a rename, or for "-" to
// standard output (not a terminal) through a spool.
pack::PackSummary writeArchiveAt(const std::string& path, const pack::Bytes& stub,
                                 const std::vector<pack::InputFile>& files,
                                 const pack::PackOptions& options);

} // namespace cli
