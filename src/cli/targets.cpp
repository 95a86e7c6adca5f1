// korval targets: every system an archive can be made for, and the extractor
// korval would take for each.
#include <sys/stat.h>

#include <cstdio>

#include "cli/commands.h"
#include "cli/report_text.h"
#include "cli/stubs.h"
#include "pack/storable_names.h"

namespace cli {

namespace {

int listTargets(const std::vector<Word>& words) {
    for (const Word& w : words)
        if (w.option == nullptr) throw UsageError{"targets", "takes no operand"};
    // May be nullptr, for a processor without a target; then no row is marked as the default.
    const pack::Target* host = hostTarget();
    std::printf("%-14s %-28s %10s  %s\n", "Target", "For", "Bytes", "Extractor");
    // By reference, as the mark for the default compares addresses with host: a copy of the target
    // would never match.
    for (const pack::Target& t : pack::targets()) {
        // A file under the extractor's own name is listed without its contents being read;
        // loadStub reads and checks it when it is used.
        const std::string path = findExtractor(t);
        struct stat st;
        // st holds a size only when stat succeeded; without a path, or if the file has gone since
        // the search, the row prints "-" and the name looked for.
        const bool found = !path.empty() && stat(path.c_str(), &st) == 0;
        std::printf("%-14s %-28s %10s  %s%s\n", t.name, t.label,
                    found ? grouped(uint64_t(st.st_size)).c_str() : "-",
                    found ? pack::printableName(path).c_str()
                          : ("not found: " + std::string(t.extractor)).c_str(),
                    &t == host ? " (the default)" : "");
    }
    // The fixed indexes below rely on extractorPlaces returning two entries, in the order they are
    // searched.
    std::vector<std::string> places = extractorPlaces();
    std::printf("\nExtractors are looked for in %s, then in %s.\n",
                pack::printableName(places[0]).c_str(), pack::printableName(places[1]).c_str());
    return 0;
}

} // namespace

const Command targetsCommand = {
    "targets",
    "",
    "list the systems an archive can be made for",
    "Lists every target that korval a --target and korval restub --target take:\n"
    "its name, the system in plain words, and the extractor korval takes for it,\n"
    "with its size, or \"not found\" with the file it looks for when this build\n"
    "did not make it or it is not installed. The default, the Linux of this\n"
    "machine, is marked.\n",
    {},
    listTargets,
};

} // namespace cli
