// The extractor that korval puts in front of an archive.
#pragma once
#include <string>

#include "pack/archive_format.h"

namespace cli {

struct Stub {
    std::string path;
    pack::Bytes bytes;
    bool dos; // an MZ executable: the archive's names must be DOS names
};

// The stub at `path`, or without one the default: molv, or under `dos`
// MOLV.EXE, from the installed stub directory relative to korval, else from
// beside korval. Read and checked; throws pack::Error naming the file and
// the reason. `option` names what asked for DOS ("--dos") in messages.
Stub loadStub(const std::string& path, bool dos, const char* option = "--dos");

} // namespace cli
