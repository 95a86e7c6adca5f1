/*
 * Walks a directory tree for its regular files and sorts their relative paths, because the
 * iterator visits entries in unspecified order.
 */
#include "run_program.h"

#include <algorithm>
#include <filesystem>

namespace packtest {

std::vector<std::string> filesBelow(const std::string& root) {
    std::vector<std::string> v;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) v.push_back(std::filesystem::relative(e.path(), root).string());
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace packtest
