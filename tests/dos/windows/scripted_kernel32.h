// The kernel32 functions that the Windows output tree calls, over a file
// system in memory, so that the host layer's decisions can be checked where
// Wine cannot show them: Wine neither makes nor reports reparse points.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace scripted {

enum Kind { file, directory, pipe };

struct Node {
    Kind kind = file;
    uint32_t attributes = 0; // beyond what the kind gives: read-only, reparse point
    uint32_t index = 0;      // the file index, unique to each node
    std::string contents;
};

// Paths as the calls name them, '/' read as '\', compared without regard to
// ASCII case, each character beyond ASCII written "#XXXX"; a reparse point is a node with the
// attribute, never followed by the scripted calls (they fail below it, as they would on the
// target's other side, which the tests leave out).
struct FileSystem {
    std::map<std::string, Node> nodes; // by upper-cased path
    std::vector<std::string> calls;    // "CreateDirectoryW OUT\SUB" and the like
    uint32_t nextIndex = 100;
    void add(const std::string& path, Kind kind, uint32_t attributes = 0);
    bool has(const std::string& path) const;
};

// The one the calls work on; cleared by each test.
extern FileSystem fs;

// Whether a handle open on `path` keeps it from being renamed: one that takes
// part in sharing (it was opened for data, not for attributes alone) and
// gives no leave to delete.
bool heldInPlace(const std::string& path);

} // namespace scripted
