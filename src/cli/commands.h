// The korval commands, each with its command line, help and run.
#pragma once
#include <string>

#include "cli/options.h"

namespace cli {

extern const Command addCommand, updateCommand, deleteCommand, listCommand, testCommand,
    extractCommand, restubCommand, targetsCommand;

// korval x's words taken apart, before anything is read: its own options,
// ARCHIVE, and what it hands the extractor.
struct ExtractWords {
    bool quiet = false, keep = false, toOutput = false, recurse = false;
    std::string archive;
    Args tail;  // behind ARCHIVE, as the extractor's command tail takes them
    Args specs; // the operands behind ARCHIVE: under -p, the SPECs
};
ExtractWords extractWords(const std::vector<Word>& words);

} // namespace cli
