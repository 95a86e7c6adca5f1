/*
 * Reads, writes and lists real files for the tests, without reporting errors of its own.
 */
#include "support/test_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    // A missing file reads as an empty string, just as an empty one does; pathExists() tells them
    // apart.
    s << f.rdbuf();
    return s.str();
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

void writeFile(const std::string& path, const std::string& bytes, bool executable) {
    {
        // The inner block closes the file, so its bytes are written out before the mode changes.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    if (executable) chmod(path.c_str(), 0755);
}

bool pathExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as present.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listTree(const std::string& dir) {
    std::vector<std::string> r;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            r.push_back(std::filesystem::relative(e.path(), dir).string() + "=" +
                        std::to_string(e.file_size()));
    // The directory iterator promises no order.
    std::sort(r.begin(), r.end());
    return r;
}
