// The extractor's own run inside korval: started on an archive with words as
// its command tail would hold them, so that korval selects files by SPECs
// exactly as the extractor does.
#pragma once
#include <string>
#include <vector>

#include "cli/pipes.h"
#include "front/command_line.h"
#include "front/run_state.h"

namespace cli {

// The words as the extractor's command tail holds them. Throws pack::Error
// for a word the tail cannot carry as it is: empty or with a blank inside,
// or too many.
void setCommandTail(const std::vector<std::string>& words);

// The one run of this korval. `words` are those behind ARCHIVE: the
// destination first, then SPECs and the extractor's options. Throws
// pack::Error as setCommandTail does, or when the archive's records share
// bytes (the extractor would write them over and over), its message ending
// in `outcome`; one that is not an archive at all is left to loadDirectory.
front::RunState& startExtractorRun(const ArchiveSource& source,
                                   const std::vector<std::string>& words,
                                   const std::string& outcome = "nothing extracted");
bool loadExtractorDirectory(front::RunState& run);
// The message for an archive that loadExtractorDirectory did not find: the
// archive reader's, which tells a missing file from a bad one.
std::string notAnArchive(const ArchiveSource& source);

// Every pattern, one pass each, as the extractor makes them; `pass`
// answers how many files it took, or -1 to end the run. The answer is the
// patterns that took none.
std::string specText(const front::RunState& run);
template <class Pass> std::vector<std::string> eachSpec(front::RunState& run, Pass pass) {
    std::vector<std::string> unmatched;
    for (;;) {
        long taken = pass();
        if (taken == 0 && run.specWord != 0) unmatched.push_back(specText(run));
        if (taken < 0 || !front::nextSpecWord(run)) return unmatched;
    }
}
void warnUnmatched(const std::string& archive, const std::vector<std::string>& unmatched);

struct Selection {
    std::vector<bool> chosen; // by the file's place in stored order
    std::vector<std::string> unmatched;
};
// The files that any of `specs` selects, none selecting all; `recurse` is
// the extractor's -r. The SPECs stand first, so that none is taken for the
// destination or lost behind an option word. A SPEC that ends in a
// backslash or a slash selects that directory's files and all below it, as
// it reads, not every file as the extractor takes an empty name part.
// `outcome` ends the message for a damaged archive.
Selection selectFiles(const ArchiveSource& source, const std::vector<std::string>& specs,
                      bool recurse, const std::string& outcome);

} // namespace cli
