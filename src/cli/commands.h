// The korval commands, each with its command line, help and run.
#pragma once
#include <string>

#include "cli/options.h"

namespace cli {

extern const Command addCommand, updateCommand, deleteCommand, listCommand, testCommand,
    extractCommand, restubCommand;

// Each command's words as it takes them, before anything is read or
// written; UsageError for words it does not take. With `help` set the rest
// is not filled in.
struct AddWords {
    bool help = false;
    int level = 9;
    bool dos = false, quiet = false, allowChanges = false;
    int threads = 0; // 0 for the default
    std::string stub, archive;
    Args paths;
};
AddWords parseAddWords(const Args& args);

struct ArchiveWords {
    bool help = false;
    bool quiet = false;
    std::string archive;
};
ArchiveWords parseListWords(const Args& args);
ArchiveWords parseTestWords(const Args& args);

struct ExtractWords {
    bool help = false;
    bool quiet = false;
    std::string archive;
    Args tail; // the extractor's own words, for its command tail
};
// Also throws pack::Error for a tail word that a DOS command line cannot
// carry as one word.
ExtractWords parseExtractWords(const Args& args);

} // namespace cli
