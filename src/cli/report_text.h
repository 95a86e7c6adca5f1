// Numbers, names and methods as the commands print them.
#pragma once
#include <cstdint>
#include <string>

#include "pack/error.h"

namespace cli {

using pack::grouped; // 1234567 as "1,234,567"
// A count and what it counts: "1 file", "3,000 files".
std::string counted(uint64_t n, const char* one, const char* many);
// A file's method as the listing names it: "packed", "stored" or "?".
const char* methodName(int method);
// part / whole as "37.2%", or "-" for an empty whole.
std::string percent(uint64_t part, uint64_t whole);
// "korval: TEXT" as a line on standard error, each byte of it outside
// printable ASCII shown as korval l shows one in a stored name (\xe9): a
// name a message holds can neither move the cursor nor clear the screen.
void complain(const std::string& text);

} // namespace cli
