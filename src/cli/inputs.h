// What korval a and u pack: their PATH operands and the paths of their
// lists, below the directories that -C names, without what --exclude names.
#pragma once
#include <string>
#include <vector>

#include "cli/options.h"
#include "pack/input_files.h"

namespace cli {

extern const Option excludeOption, listOption, directoryOption, skipUnstorableOption;

struct InputChoice {
    std::vector<pack::InputPath> paths;
    std::string base; // the -C directory in effect, "" for the current one
    std::vector<std::string> excludes;
    bool skipUnstorable = false;
};

// Takes an operand as a PATH, or one of the options above; false for any
// other word.
bool takeInputWord(const Word& word, InputChoice& choice);

// The files to pack. Every path is scanned before anything is written; each
// problem is reported on standard error, and any of them throws pack::Error
// saying that `archive` is not written, unless all are names that cannot be
// stored and --skip-unstorable leaves them out, with a warning each.
std::vector<pack::InputFile> chooseFiles(const InputChoice& choice, bool dos,
                                         const std::string& archive);

// Refuses, before any file is read, files whose directory would not fit
// an archive: with the size it would take and how many of them fit.
void refuseOversizedDirectory(const std::vector<pack::InputFile>& files,
                              const std::string& archive);

// Reports names that cannot be stored: under --skip-unstorable as a warning
// each and their count; else as errors, and throws pack::Error saying that
// `archive` is not written, counting `alsoRefused` more paths.
void reportUnstorable(const std::vector<std::string>& problems, bool skip,
                      const std::string& archive, size_t alsoRefused = 0);

} // namespace cli
