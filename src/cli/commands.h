// The korval commands, each given the words behind its name.
#pragma once
#include <string>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

// Each returns the exit code; failures throw pack::Error or report and
// return non-zero.
int addCommand(const Args& args);
int listCommand(const Args& args);
int testCommand(const Args& args);
int extractCommand(const Args& args);

// Usage errors: printed with a hint to --help, exit code 2.
struct UsageError {
    std::string command;
    std::string message;
};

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
