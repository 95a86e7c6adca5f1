// Numbers, names and methods as the commands print them.
#pragma once
#include <cstdint>
#include <string>

namespace cli {

// 1234567 as "1,234,567".
std::string grouped(uint64_t n);
// A file's method as the listing names it: "packed", "stored" or "?".
const char* methodName(int method);
// `s` as a JSON string: quotes, backslashes, control bytes and every byte
// above 0x7E escaped, the latter as the character of that code, so that
// any stored name comes back byte for byte.
std::string jsonString(const std::string& s);
// part / whole as "37.2%", or "-" for an empty whole.
std::string percent(uint64_t part, uint64_t whole);

} // namespace cli
