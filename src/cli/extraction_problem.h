// Whether the extractor gives a member back where its stored names say: the
// paths it refuses, those it cannot create, and names it cuts short.
#pragma once
#include <string>

#include "pack/problem.h"

namespace cli {

// Why the extractor would not write the member of entry `dirName` named
// `name` under that path, below any destination, or none when it would.
pack::Problem extractionProblem(const std::string& dirName, const std::string& name);

} // namespace cli
