/*
 * Checks single path components against what can be stored and extracted, and makes names fit to
 * print. Each check returns the end of a sentence about the name, or an empty string when it finds
 * nothing. Bytes are tested first, as given; the DOS rules then see the upper-cased name.
 */
#include "pack/names.h"

#include <cstdio>

#include "format/device_names.h"

namespace pack {

std::string upcased(const std::string& name) {
    std::string s = name;
    for (char& c : s) c = char(format::upcase(uint8_t(c)));
    return s;
}

// A newline becomes \x0a; a backslash stays as it is, so the result cannot always be turned back.
std::string printableName(const std::string& name) {
    std::string s;
    for (char c : name) {
        uint8_t b = uint8_t(c);
        if (b >= 0x20 && b <= 0x7E) {
            s += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", b);
        s += hex;
    }
    return s;
}

namespace {

std::string byteProblem(uint8_t b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", b);
    // The extractor ends a name at the first byte not above 0x20.
    if (format::endsName(b))
        return std::string("holds the byte ") + hex + ", which ends a name on extraction";
    if (b >= 0x7F) return std::string("holds the byte ") + hex + ", outside printable ASCII";
    // Tested on the name as given: once upper-cased, it would be reported as a backslash.
    if (b == '|') return "holds '|', which upper-cases to a backslash";
    if (b == '\\') return "holds a backslash, the path separator on extraction";
    if (b == ':') return "holds ':', which names a drive on extraction";
    return "";
}

// After upper-casing, the characters a DOS name may hold besides letters and
// digits. '{' and '}' are allowed by DOS but upper-case to '[' and ']'.
bool dosCharacter(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    for (const char* p = "!#$%&'()-@^_`"; *p; p++)
        if (c == uint8_t(*p)) return true;
    return false;
}

// Expects an upper-cased name, since dosCharacter refuses small letters. The split is at the first
// dot: "A.B.C" gives the extension "B.C", short enough but refused for its dot, and "NAME." is
// refused for its empty one.
std::string dosProblem(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos ||
        (dot != std::string::npos && ext.empty()))
        return "is not a DOS 8.3 name";
    for (char c : name)
        if (c != '.' && !dosCharacter(uint8_t(c)))
            return std::string("holds '") + c + "', which DOS names do not allow";
    if (format::isDeviceName(name.data(), name.size()))
        return "is the name of a device on DOS and Windows";
    return "";
}

} // namespace

std::string componentProblem(const std::string& component, bool dos) {
    if (component.empty()) return "is empty";
    if (component == "." || component == "..") return "is \"" + component + "\"";
    for (char c : component) {
        std::string p = byteProblem(uint8_t(c));
        if (!p.empty()) return p;
        if (c == '/') return "holds '/'";
    }
    return dos ? dosProblem(upcased(component)) : "";
}

std::string dosProgramNameProblem(const std::string& name) {
    std::string up = upcased(name);
    // The length test keeps size() - 4 from wrapping. A bare ".EXE" passes here, but
    // componentProblem refuses its empty base.
    if (up.size() < 4 || up.compare(up.size() - 4, 4, ".EXE") != 0)
        return "does not end in .EXE, which DOS needs to run it";
    return componentProblem(name, true);
}

} // namespace pack
