// Deterministic test data: bytes with no structure, and prose that
// compresses as text does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testdata {

using Bytes = std::vector<uint8_t>;

// Bytes drawn evenly from the first `alphabet` byte values.
Bytes randomBytes(size_t n, uint32_t seed, int alphabet = 256);
// Word salad with spaces and line ends.
Bytes prose(size_t n, uint32_t seed);

// A string's bytes, and bytes as a string (as files and processes take them).
Bytes text(const std::string& s);
std::string str(const Bytes& b);
Bytes repeat(const Bytes& b, size_t times);
// The first `n` bytes of `b`.
Bytes cut(Bytes b, size_t n);
Bytes concat(std::initializer_list<Bytes> parts);

} // namespace testdata
