// Numbers, names and methods as the commands print them.
#pragma once
#include <cstdint>
#include <string>

#include "pack/error.h"

namespace cli {

using pack::grouped; // 1234567 as "1,234,567"
// A file's method as the listing names it: "packed", "stored" or "?".
const char* methodName(int method);
// part / whole as "37.2%", or "-" for an empty whole.
std::string percent(uint64_t part, uint64_t whole);

} // namespace cli
