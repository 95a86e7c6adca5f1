/*
 * Lists what a directory holds and reads a file's permission bits; both listings are sorted
 * because directory iteration promises no order.
 */
#include "run_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace packtest {

std::vector<std::string> filesBelow(const std::string& root) {
    std::vector<std::string> v;
    // Directories themselves are left out, so an empty one does not show; a link to a regular file
    // counts, since is_regular_file follows links.
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) v.push_back(std::filesystem::relative(e.path(), root).string());
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// stat follows links, and the mask keeps the set-ID and sticky bits too.
mode_t modeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace packtest
