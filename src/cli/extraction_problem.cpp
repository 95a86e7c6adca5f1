#include "cli/extraction_problem.h"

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

// Why one level of an upper-cased path is refused; the verdict is the
// extractor's own.
pack::Problem levelProblem(const std::string& level, bool first) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(level.data());
    if (front::componentsSafe(bytes, 0, uint8_t(level.size()), true)) return {};
    if (level.empty()) return first ? pack::ProblemCode::pathAtRoot : pack::ProblemCode::levelEmpty;
    if (level == "." || level == "..") {
        pack::Problem p(pack::ProblemCode::levelLeadsOut);
        p.name[0] = level;
        return p;
    }
    if (level.find(':') != std::string::npos) return pack::ProblemCode::levelNamesDrive;
    return pack::ProblemCode::levelHoldsSlash;
}

} // namespace

pack::Problem extractionProblem(const std::string& dirName, const std::string& name) {
    const size_t dirCopied = copiedLength(dirName), nameCopied = copiedLength(name);
    if (dirCopied < dirName.size() || nameCopied < name.size()) {
        const std::string& cut = dirCopied < dirName.size() ? dirName : name;
        pack::Problem p(pack::ProblemCode::nameCutShort, uint8_t(cut[copiedLength(cut)]));
        p.name[0] = pack::upcased(dirName.substr(0, dirCopied) + name.substr(0, nameCopied));
        return p;
    }
    const std::string path = pack::upcased(dirName + name);
    const size_t most = format::outputPathSize - 1;
    if (path.size() > most) return {pack::ProblemCode::pathTooLong, path.size(), most};
    for (size_t from = 0;;) {
        size_t end = path.find('\\', from);
        if (pack::Problem p = levelProblem(path.substr(from, end - from), from == 0)) return p;
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // Only the entry's levels are made before its files are created.
    if (pack::upcased(name).find('\\') != std::string::npos)
        return name.find('\\') != std::string::npos ? pack::ProblemCode::fileNameHoldsBackslash
                                                    : pack::ProblemCode::fileNameHoldsBar;
    return {};
}

} // namespace cli
