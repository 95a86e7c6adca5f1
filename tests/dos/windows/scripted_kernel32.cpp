/*
 * Answers the kernel32 calls from maps and lists in memory instead of from a disk. A call that
 * takes a name turns it into a map key, records itself in `fs.calls` before anything can fail,
 * replaces links on the way and then reads or changes `fs.nodes`. A call that takes a handle goes
 * back through the handle's number to the path and from there to the node. Handles and the last
 * error live outside `fs`, so clearing `fs` resets neither.
 */
#include "dos/windows/scripted_kernel32.h"

#include <cstdint>

#include "dos/windows/kernel32.h"

namespace scripted {

FileSystem fs;

namespace {

// Set by the calls that take a name, when they fail; success leaves the old value.
uint32_t lastError = 0;
std::vector<std::string> handles; // a handle is its index + 1; "" once closed
struct Opened {
    win::Dword access, share;
};
std::vector<Opened> opened; // beside `handles`

// The key for a name: u"out/é" becomes "OUT\#00E9".
std::string narrow(const char16_t* w) {
    std::string s;
    for (; *w != 0; w++) {
        char16_t c = *w == '/' ? u'\\' : *w;
        if (c >= 'a' && c <= 'z') c = char16_t(c - 0x20);
        if (c < 0x80) {
            s += char(c);
            continue;
        }
        // Beyond ASCII as "#" and four hex digits: no character a rule reads.
        static const char digits[] = "0123456789ABCDEF";
        s += '#';
        for (int shift = 12; shift >= 0; shift -= 4) s += digits[(c >> shift) & 15];
    }
    return s;
}

// "OUT\A.TXT" gives "OUT"; a bare name gives "", which isDirectory accepts.
std::string parentOf(const std::string& p) {
    size_t at = p.rfind('\\');
    return at == std::string::npos ? "" : p.substr(0, at);
}

// The path with every reparse point on the way replaced by its target, the
// last one only when `followLast`. A reparse point's target is its contents.
std::string resolve(const std::string& given, bool followLast) {
    // A separator behind a directory's name names the directory.
    std::string path = given;
    // "OUT\" becomes "OUT", but "C:\" keeps its separator.
    if (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
    std::string done;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos) end = path.size();
        if (at != 0) done += '\\'; // an empty first component stays: "\\A"
        done.append(path, at, end - at);
        bool last = end == path.size();
        auto n = fs.nodes.find(done);
        // The target replaces all of `done`, not just the last component: with "OUT" leading to
        // "C:\T", "OUT\A" becomes "C:\T\A". The target itself is not looked up again, so it must
        // be written as a finished key.
        if (n != fs.nodes.end() && (n->second.attributes & win::attributeReparsePoint) &&
            (!last || followLast))
            done = n->second.contents;
        at = end + 1;
    }
    return done;
}

// The empty path and a bare drive such as "C:" count as directories without having a node.
bool isDirectory(const std::string& p) {
    if (p.empty() || (p.size() == 2 && p[1] == ':')) return true;
    auto n = fs.nodes.find(p);
    return n != fs.nodes.end() && n->second.kind == directory;
}

win::Handle fail(uint32_t error) {
    lastError = error;
    return win::invalidHandle;
}

// Null for handle 0, a number out of range or a closed handle. The pointer goes into `handles`, so
// it holds only until the next open.
const std::string* pathOf(win::Handle h) {
    size_t i = size_t(reinterpret_cast<uintptr_t>(h));
    return i >= 1 && i <= handles.size() && !handles[i - 1].empty() ? &handles[i - 1] : nullptr;
}

} // namespace

void FileSystem::add(const std::string& path, Kind kind, uint32_t attributes) {
    nodes[path] = {kind, attributes, nextIndex++, ""};
}

bool FileSystem::has(const std::string& path) const { return nodes.count(path) != 0; }

// `path` must be a resolved key, as CreateFileW stores it. One holding handle is enough, whatever
// the others share.
bool heldInPlace(const std::string& path) {
    const win::Dword dataAccess = 1 | 2 | 4 | 0x10000; // read, write, append, delete
    for (size_t i = 0; i < handles.size(); i++)
        if (handles[i] == path && (opened[i].access & dataAccess) != 0 &&
            (opened[i].share & win::shareDelete) == 0)
            return true;
    return false;
}

} // namespace scripted

using namespace scripted;

extern "C" {

win::Handle CreateFileW(const char16_t* name, win::Dword access, win::Dword share, void*,
                        win::Dword disposition, win::Dword flags, win::Handle) {
    std::string asked = narrow(name);
    fs.calls.push_back("CreateFileW " + asked);
    std::string p = resolve(asked, !(flags & win::flagOpenReparsePoint));
    auto n = fs.nodes.find(p);
    // Only createNew makes a node; any other disposition needs one that exists.
    if (disposition == win::createNew) {
        if (n != fs.nodes.end()) return fail(win::errorFileExists);
        if (!isDirectory(resolve(parentOf(asked), true))) return fail(3);
        fs.add(p, file);
    } else if (n == fs.nodes.end()) {
        return fail(2);
    } else if (n->second.kind == directory && !(flags & win::flagBackupSemantics)) {
        return fail(5);
    }
    // Both lists grow together, so one index serves both; the first handle is 1, never null.
    handles.push_back(p);
    opened.push_back({access, share});
    return reinterpret_cast<win::Handle>(uintptr_t(handles.size()));
}

win::Bool CloseHandle(win::Handle h) {
    if (pathOf(h) == nullptr) return 0;
    // The slot stays, so later handles keep their numbers and a second close fails.
    handles[size_t(reinterpret_cast<uintptr_t>(h)) - 1].clear();
    return 1;
}

win::Dword GetFileType(win::Handle h) {
    const std::string* p = pathOf(h);
    if (p == nullptr) return 0;
    return fs.nodes[*p].kind == pipe ? 3 : win::fileTypeDisk;
}

win::Bool GetFileInformationByHandle(win::Handle h, win::FileInformation* info) {
    const std::string* p = pathOf(h);
    if (p == nullptr) return 0;
    const Node& n = fs.nodes[*p];
    *info = {};
    info->attributes = n.attributes | (n.kind == directory ? win::attributeDirectory : 0);
    // One volume for all nodes, so the index alone tells them apart.
    info->volumeSerial = 7;
    info->indexLow = n.index;
    return 1;
}

win::Bool CreateDirectoryW(const char16_t* name, void*) {
    std::string asked = narrow(name);
    fs.calls.push_back("CreateDirectoryW " + asked);
    // The last link is not followed: a link of that name counts as existing, wherever it leads.
    std::string p = resolve(asked, false);
    if (fs.has(p)) return lastError = win::errorAlreadyExists, 0;
    if (!isDirectory(resolve(parentOf(asked), true))) return lastError = 3, 0;
    fs.add(p, directory);
    return 1;
}

win::Bool DeleteFileW(const char16_t* name) {
    std::string asked = narrow(name);
    fs.calls.push_back("DeleteFileW " + asked);
    // A link is deleted itself, not its target.
    auto n = fs.nodes.find(resolve(asked, false));
    if (n == fs.nodes.end()) return lastError = 2, 0;
    if (n->second.kind == directory || (n->second.attributes & win::attributeReadOnly))
        return lastError = 5, 0;
    fs.nodes.erase(n);
    return 1;
}

win::Dword GetLastError() { return lastError; }

// Copies `n` units unchanged, whatever mapping is asked for; `to` must have room for them, as its
// size is not checked.
int LCMapStringW(win::Dword, win::Dword, const char16_t* from, int n, char16_t* to, int) {
    for (int i = 0; i < n; i++) to[i] = from[i];
    return n;
}
}
