// Numbers as the commands print them.
#pragma once
#include <cstdint>
#include <string>

namespace cli {

// 1234567 as "1,234,567".
std::string grouped(uint64_t n);
// part / whole as "37.2%", or "-" for an empty whole.
std::string percent(uint64_t part, uint64_t whole);

} // namespace cli
