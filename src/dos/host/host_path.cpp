#include "dos/host/host_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>

namespace {

bool isSeparator(unsigned char c) { return c == '\\' || c == '/'; }

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The existing entry of `dir` whose name equals `name` but for ASCII case.
bool findFolded(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + '/' + name;
}

} // namespace

std::string hostPath(const unsigned char* dosPath) {
    const unsigned char* p = dosPath;
    if (std::isalpha(p[0]) && p[1] == ':') p += 2;
    std::string path(isSeparator(*p) ? 1 : 0, '/');
    bool matching = true;
    while (*p != 0) {
        if (isSeparator(*p)) {
            p++;
            continue;
        }
        std::string name;
        while (*p != 0 && !isSeparator(*p)) name += char(*p++);
        std::string candidate = join(path, name);
        if (matching && !exists(candidate)) {
            std::string found;
            matching = findFolded(path.empty() ? std::string(1, '.') : path, name, found);
            if (matching) candidate = join(path, found);
        }
        path = candidate;
    }
    if (path.empty() && dosPath[0] != 0) path = std::string(1, '.');
    return path;
}
