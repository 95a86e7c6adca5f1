// Host paths as korval a would store them, held to what the extractor makes
// of the stored names: a component korval accepts comes back from the
// extractor exactly as stored, inside the destination, and the files left
// once the unstorable ones are out all get output paths of their own, none
// of them a directory of another. Names as korval prints them hold no byte
// a terminal acts on.
//
// The input: a byte of choices (bit 0: the DOS rules), then host paths
// separated by NUL bytes, their components by '/'.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "front/command_line.h"
#include "front/output_path.h"
#include "fuzz_check.h"
#include "pack/input_files.h"
#include "pack/storable_names.h"
#include "support/scripted_dos.h"

namespace {

// The output path the extractor forms for a stored file below the shortest
// destination, the root "\", and whether it would create it.
struct Extracted {
    bool usable;
    std::string path;
};

Extracted extractorPath(const std::string& dirName, const std::string& name) {
    static uint8_t tail[256];
    static uint8_t dir[65536];
    script::reset();
    const char text[] = " \\\r";
    std::memcpy(tail + 1, text, sizeof text);
    front::RunState run{};
    run.commandTail = tail;
    front::parseCommandTail(run);
    run.directoryBuffer = {dir};
    const uint16_t dirAt = 8, nameAt = 0x8000;
    std::memcpy(dir + dirAt, dirName.c_str(), dirName.size() + 1);
    std::memcpy(dir + nameAt, name.c_str(), name.size() + 1);
    run.pendingDirectory = dirAt;
    front::buildOutputPrefix(run);
    front::PathState state = front::appendFileName(run, nameAt);
    return {state == front::pathUsable, reinterpret_cast<const char*>(run.outputPath)};
}

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + 1)
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

void checkPrintable(const std::string& name) {
    for (char c : pack::printableName(name)) FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
}

// A component korval takes comes back as itself, upper-cased, both as a
// file name and as a directory level.
void checkComponent(const std::string& component, bool dos) {
    checkPrintable(component);
    const pack::Problem problem = pack::componentProblem(component, dos);
    if (dos && !problem) FUZZ_CHECK(!pack::componentProblem(component, false));
    if (!pack::dosProgramNameProblem(component))
        FUZZ_CHECK(!pack::componentProblem(component, true) &&
                   pack::upcased(component).ends_with(".EXE"));
    if (problem || component.size() + 2 > pack::maxStoredPath) return;
    const std::string stored = pack::upcased(component);
    Extracted asFile = extractorPath("", stored);
    FUZZ_CHECK(asFile.usable && asFile.path == "\\" + stored);
    Extracted asDirectory = extractorPath(stored + "\\", "F");
    FUZZ_CHECK(asDirectory.usable && asDirectory.path == "\\" + stored + "\\F");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool dos = data[0] & 1;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // As korval a scans them: every component checked, the names upper-cased.
    std::vector<pack::InputFile> files;
    for (const std::string& path : split(text, '\0')) {
        std::vector<std::string> parts = split(path, '/');
        bool storable = true;
        for (const std::string& p : parts) {
            checkComponent(p, dos);
            storable = storable && !pack::componentProblem(p, dos);
        }
        if (!storable) continue;
        pack::InputFile f = {path, "", pack::upcased(parts.back()), 0};
        for (size_t i = 0; i + 1 < parts.size(); i++) f.dirName += pack::upcased(parts[i]) + "\\";
        files.push_back(f);
    }

    std::vector<pack::InputFile> kept = pack::withoutUnstorable(files);
    FUZZ_CHECK(pack::findStoredNameProblems(kept).empty());
    std::set<std::string> paths, directories;
    for (const pack::InputFile& f : kept) {
        Extracted e = extractorPath(f.dirName, f.name);
        FUZZ_CHECK(e.usable && e.path == "\\" + f.dirName + f.name);
        FUZZ_CHECK(paths.insert(e.path).second);
        for (size_t at = e.path.find('\\'); at != std::string::npos; at = e.path.find('\\', at + 1))
            directories.insert(e.path.substr(0, at));
    }
    for (const std::string& p : paths) FUZZ_CHECK(directories.count(p) == 0);
    return 0;
}
