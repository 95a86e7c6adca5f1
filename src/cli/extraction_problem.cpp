#include "cli/extraction_problem.h"

#include <cstdio>

#include "front/output_path.h"
#include "pack/storable_names.h"

namespace cli {

namespace {

// As the extractor copies a stored name into an output path: it ends at
// the first byte not above 0x20.
size_t copiedLength(const std::string& name) {
    size_t n = 0;
    while (n < name.size() && !format::endsName(uint8_t(name[n]))) n++;
    return n;
}

// Why one level of an upper-cased path is refused, worded; the verdict is
// the extractor's own.
std::string levelProblem(const std::string& level, bool first) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(level.data());
    if (front::componentsSafe(bytes, 0, uint8_t(level.size()), true)) return "";
    if (level.empty())
        return first ? "it begins with a backslash, at the root" : "one of its levels is empty";
    if (level == "." || level == "..")
        return "the level \"" + level + "\" would lead out of the destination";
    if (level.find(':') != std::string::npos) return "it holds ':', which names a drive";
    return "it holds '/', which it does not take in a stored name";
}

} // namespace

std::string extractionProblem(const std::string& dirName, const std::string& name) {
    const size_t dirCopied = copiedLength(dirName), nameCopied = copiedLength(name);
    if (dirCopied < dirName.size() || nameCopied < name.size()) {
        const std::string& cut = dirCopied < dirName.size() ? dirName : name;
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", uint8_t(cut[copiedLength(cut)]));
        return "the extractor would write it as " +
               pack::printableName(
                   pack::upcased(dirName.substr(0, dirCopied) + name.substr(0, nameCopied))) +
               ": it ends a name at the byte " + byte;
    }
    const std::string path = pack::upcased(dirName + name);
    const size_t most = format::outputPathSize - 1;
    if (path.size() > most)
        return "the extractor refuses it: its path is " + std::to_string(path.size()) +
               " characters long, more than the " + std::to_string(most) +
               " of the extractor's output paths";
    for (size_t from = 0;;) {
        size_t end = path.find('\\', from);
        std::string p = levelProblem(path.substr(from, end - from), from == 0);
        if (!p.empty()) return "the extractor refuses it: " + p;
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // Only the entry's levels are made before its files are created.
    if (pack::upcased(name).find('\\') != std::string::npos)
        return std::string("the extractor cannot create it: its file name holds ") +
               (name.find('\\') != std::string::npos ? "a backslash"
                                                     : "'|', which upper-cases to a backslash") +
               ", and no directory is made for that";
    return "";
}

} // namespace cli
