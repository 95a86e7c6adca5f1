// The Windows output tree driven as the front drives it, for the tests and
// the fuzzer of the tree.
#pragma once
#include <cstdint>
#include <string>

#include "dos/windows/output_tree.h"
#include "format/names.h"

namespace scripted {

// A file's path as the front forms it: the destination upper-cased, a
// backslash behind it where it needs one, then the stored names.
struct FrontPath {
    std::string path;
    uint8_t storedStart;
};

inline FrontPath frontPath(const std::string& destination, const std::string& stored) {
    FrontPath f;
    for (char c : destination) f.path += char(format::upcase(uint8_t(c)));
    if (!f.path.empty() && f.path.back() != ':' && f.path.back() != '\\') f.path += '\\';
    f.storedStart = uint8_t(f.path.size());
    f.path += stored;
    return f;
}

// The levels of `f` made left to right, then the file created.
inline win::Handle extract(const std::string& destination, FrontPath f) {
    using namespace dos::winhost;
    outputSetDestination(reinterpret_cast<const uint8_t*>(destination.c_str()));
    std::string& path = f.path;
    for (size_t p = 0; p < path.size(); p++) {
        if (path[p] != '\\' && path[p] != '/') continue;
        char was = path[p];
        path[p] = 0; // as the front asks: the path cut for the call, the rest kept behind
        outputMakeDirectory(reinterpret_cast<const uint8_t*>(path.c_str()), f.storedStart);
        path[p] = was;
    }
    return outputCreate(reinterpret_cast<const uint8_t*>(path.c_str()), f.storedStart);
}

inline win::Handle extract(const std::string& destination, const std::string& stored) {
    return extract(destination, frontPath(destination, stored));
}

} // namespace scripted
