// The packer's one way of failing: an Error whose text completes "korval: ".
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pack {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "what: the system's reason", from errno.
std::string systemError(const std::string& what);

// A count or size in a message: 1234567 as "1,234,567".
std::string grouped(uint64_t n);

} // namespace pack
