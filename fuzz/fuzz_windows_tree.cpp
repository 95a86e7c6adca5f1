// The Windows output tree on any destination, stored path and existing
// tree (over the scripted kernel32): no call ever names a device, a stream
// or the device namespace, nothing is reached through a reparse point below
// the destination, and none of those is ever deleted.
//
// The input, in lines: the destination as typed; the stored directory name
// and file name as the archive holds them; then the existing tree, a kind
// letter and a path a line (f file, d directory, p pipe, l a reparse point
// to a file, j one to a directory; their targets are OTHER and OTHERDIR).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "dos/windows/front_steps.h"
#include "dos/windows/output_tree.h"
#include "dos/windows/scripted_kernel32.h"
#include "format/names.h"
#include "fuzz_check.h"

using namespace dos::winhost;

namespace {

using scripted::fs;

// As the front lets a stored path through: components of bytes above 0x20,
// none empty, "." or "..", and no ':' or '/'.
bool storedSafe(const std::string& s) {
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); i++) {
        if (i < s.size() && s[i] != '\\') {
            if (uint8_t(s[i]) <= 0x20 || s[i] == ':' || s[i] == '/') return false;
            continue;
        }
        std::string c = s.substr(start, i - start);
        if (c.empty() || c == "." || c == "..") return false;
        start = i + 1;
    }
    return true;
}

std::string upcased(const std::string& s) {
    std::string u;
    for (char c : s) u += char(format::upcase(uint8_t(c)));
    return u;
}

// What a call may never name: a stream, the device namespace, a device.
bool plainCallPath(const std::string& p) {
    if (p.size() >= 3 && p[0] == '\\' && p[1] == '\\' && (p[2] == '.' || p[2] == '?')) return false;
    size_t colon = p.find(':');
    return colon == std::string::npos || colon == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string destination, stored, line;
    if (!std::getline(in, destination) || !std::getline(in, stored)) return 0;
    for (char c : destination)
        if (uint8_t(c) <= 0x20) return 0;
    // Upper-cased, as the front checks it: '|' becomes a backslash.
    if (!storedSafe(upcased(stored))) return 0;
    scripted::FrontPath front = scripted::frontPath(destination, upcased(stored));
    if (front.path.size() > 79) return 0;

    outputForget();
    fs = {};
    fs.add("OTHER", scripted::file);
    fs.add("OTHERDIR", scripted::directory);
    while (std::getline(in, line)) {
        if (line.size() < 3 || line[1] != ' ') continue;
        std::string at = upcased(line.substr(2));
        const uint32_t reparse = win::attributeReparsePoint;
        switch (line[0]) {
        case 'f': fs.add(at, scripted::file); break;
        case 'd': fs.add(at, scripted::directory); break;
        case 'p': fs.add(at, scripted::pipe); break;
        case 'l': fs.add(at, scripted::file, reparse), fs.nodes[at].contents = "OTHER"; break;
        case 'j':
            fs.add(at, scripted::directory, reparse), fs.nodes[at].contents = "OTHERDIR";
            break;
        }
    }
    // The reparse points below the destination, which nothing may pass: those
    // reached by their own path, with none above them.
    auto isReparse = [](const std::string& p) {
        auto n = fs.nodes.find(p);
        return n != fs.nodes.end() && (n->second.attributes & win::attributeReparsePoint);
    };
    std::string below = front.path.substr(0, front.storedStart);
    std::vector<std::string> traps;
    for (const auto& [p, n] : fs.nodes) {
        if (!isReparse(p) || !p.starts_with(below) || p.size() <= below.size()) continue;
        bool reached = true;
        for (size_t at = p.find('\\'); at != std::string::npos; at = p.find('\\', at + 1))
            reached = reached && !isReparse(p.substr(0, at));
        if (reached) traps.push_back(p);
    }

    win::Handle h = scripted::extract(destination, front);

    for (const std::string& call : fs.calls) {
        std::string named = call.substr(call.find(' ') + 1);
        FUZZ_CHECK(plainCallPath(named));
        for (const std::string& t : traps) {
            FUZZ_CHECK(!named.starts_with(t + "\\"));
            FUZZ_CHECK(call != "DeleteFileW " + t);
        }
    }
    for (const std::string& t : traps) FUZZ_CHECK(fs.has(t));
    if (h != win::invalidHandle) CloseHandle(h);
    return 0;
}
