/*
 * Turns a DOS path into a host path by walking its components from left to right and looking each
 * up on disk. When the exact name is absent, the directory reached so far is read for an entry
 * that answers to it. After the first miss, the remaining components are appended without further
 * lookups.
 */
#include "dos/host/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>

#include "format/names.h"

namespace {

bool isSeparator(unsigned char c) { return c == '\\' || c == '/'; }

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

// The first entry of `dir`, in listing order, that answers to `name`.
bool findAnswering(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (answersTo(e->d_name, name)) {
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

std::string asciiLowerCase(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
    return name;
}

std::string dosUpperCase(std::string name) {
    for (char& c : name) c = char(format::upcase(uint8_t(c)));
    return name;
}

bool answersTo(const std::string& existing, const std::string& dosName) {
    // The last test folds only the existing name, so it can match only a dosName that is already
    // upper-cased.
    return existing == dosName || asciiLowerCase(existing) == asciiLowerCase(dosName) ||
           dosUpperCase(existing) == dosName;
}

std::string hostPath(const unsigned char* dosPath) {
    const unsigned char* p = dosPath;
    if (std::isalpha(p[0]) && p[1] == ':') p += 2;
    // "C:\A" starts as "/", while "C:A" starts empty and stays relative.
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
            // opendir fails on an empty string, so a relative path's first component is sought in
            // ".".
            matching = findAnswering(path.empty() ? std::string(1, '.') : path, name, found);
            if (matching) candidate = join(path, found);
        }
        path = candidate;
    }
    // An empty dosPath still returns an empty string.
    if (path.empty() && dosPath[0] != 0) path = std::string(1, '.');
    return path;
}
