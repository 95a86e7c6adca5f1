/*
 * Judges host names by a chain of checks that stops at the first problem found; a Problem without
 * a code tests false and means the name passed. componentProblem checks the raw bytes first and,
 * under DOS rules, hands an upper-cased copy on to the 8.3, character and device tests.
 * dosProgramNameProblem puts an .EXE test in front of that chain.
 */
#include "pack/storable_names.h"

#include <cstdio>

#include "format/device_names.h"

namespace pack {

std::string upcased(const std::string& name) {
    std::string s = name;
    for (char& c : s) c = char(format::upcase(uint8_t(c)));
    return s;
}

std::string printableName(const std::string& name) {
    std::string s;
    for (char c : name) {
        uint8_t b = uint8_t(c);
        if (b >= 0x20 && b <= 0x7E) {
            s += c;
            continue;
        }
        char hex[8];
        // Four characters and the closing zero, so 0x1B becomes \x1b with room to spare.
        std::snprintf(hex, sizeof hex, "\\x%02x", b);
        s += hex;
    }
    return s;
}

namespace {

Problem byteProblem(uint8_t b) {
    // The extractor ends a name at the first byte not above 0x20.
    if (format::endsName(b)) return {ProblemCode::byteEndsName, b};
    if (b >= 0x7F) return {ProblemCode::byteNotAscii, b};
    if (b == '|') return ProblemCode::barByte;
    if (b == '\\') return ProblemCode::backslash;
    if (b == ':') return ProblemCode::colon;
    if (b == '/') return ProblemCode::slash;
    return {};
}

// After upper-casing, the characters a DOS name may hold besides letters and
// digits. '{' and '}' are allowed by DOS but upper-case to '[' and ']'.
bool dosCharacter(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    for (const char* p = "!#$%&'()-@^_`"; *p; p++)
        if (c == uint8_t(*p)) return true;
    return false;
}

Problem dosProblem(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // Splitting at the first dot leaves a second one in ext, so A.B.C is refused, as are .TXT for
    // its empty base and A. for its empty extension.
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos ||
        (dot != std::string::npos && ext.empty()))
        return ProblemCode::notDos83;
    for (char c : name)
        if (c != '.' && !dosCharacter(uint8_t(c)))
            return {ProblemCode::notDosCharacter, uint8_t(c)};
    if (format::isDeviceName(name.data(), name.size())) return ProblemCode::deviceName;
    return {};
}

} // namespace

Problem componentProblem(const std::string& component, bool dos) {
    if (component.empty()) return ProblemCode::emptyName;
    if (component == "." || component == "..") {
        Problem p(ProblemCode::dotName);
        p.name[0] = component;
        return p;
    }
    for (char c : component)
        if (Problem p = byteProblem(uint8_t(c))) return p;
    // dosCharacter accepts only capitals, so readme.txt passes as README.TXT.
    return dos ? dosProblem(upcased(component)) : Problem();
}

Problem dosProgramNameProblem(const std::string& name) {
    std::string up = upcased(name);
    // The length is tested first because size() - 4 would wrap for a shorter name. A bare .EXE
    // passes here and is refused later for its empty base.
    if (up.size() < 4 || up.compare(up.size() - 4, 4, ".EXE") != 0) return ProblemCode::notExe;
    return componentProblem(name, true);
}

} // namespace pack
