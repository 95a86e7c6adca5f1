/*
 * Finds a request for help or the version among the words and holds the texts that the extractor
 * prints instead of extracting. helpRequested only classifies the words and prints nothing, so
 * choosing and printing a text is left to its caller.
 */
#include "dos/common/usage.h"

#include "dos/common/same_string.h"

namespace dos::common {

// The earlier word wins: "--version --help" gives versionRequest. Scanning starts at words[0].
HelpRequest helpRequested(int count, const char* const* words) {
    for (int i = 0; i < count; i++) {
        if (sameString(words[i], "--help")) return helpRequest;
        if (sameString(words[i], "--version")) return versionRequest;
    }
    return noHelpRequest;
}

// Texts are read a byte at a time: alignas(1) keeps GCC from aligning each
// array to 32 bytes, padding that took 32 bytes of the extractor's file.
alignas(1) const char usageLead[] = "usage: ";

// Begins with a space because the program's name is printed directly before it.
alignas(1) const char usageText[] =
    " [DESTINATION] [PATTERN...] [-c] [-e] [-l] [-n] [-r] [-s]\n"
    "Extracts the archive behind this program below DESTINATION (by default the\n"
    "current directory), creating the directories it needs and replacing files\n"
    "that exist. Each PATTERN is one pass over the archive: an optional directory\n"
    "part ending in a backslash, then a name with the DOS wildcards * and ?; by\n"
    "default every file. Output paths are upper-cased, as on DOS.\n"
    "  -c  write packed files as they are stored\n"
    "  -e  stop at the first file that fails\n"
    "  -l  keep the reports on one line\n"
    "  -n  report names without their paths\n"
    "  -r  let a pattern without directory part reach into subdirectories\n"
    "  -s  print nothing\n"
    "The exit code is the number of files extracted without error, modulo 256 (0\n"
    "when there is no archive to extract). For a status of 0 or 1 in scripts, give\n"
    "the same words to korval x behind this file's name: korval x FILE [DESTINATION]...\n"
    "--help prints this and --version the version; neither extracts anything.\n";

#ifndef KORVAL_TARGET_LABEL
// Applies only when the build defines no label of its own.
#define KORVAL_TARGET_LABEL "Linux"
#endif

// KORVAL_VERSION has no default here: the build must define it as a string literal for the pieces
// to join.
alignas(1) const char versionText[] = "molv " KORVAL_VERSION
                                      " (KORVAL SFX 2.18), " KORVAL_TARGET_LABEL "\n";

// The 127 is written out by hand and must follow the tail's limit.
alignas(1) const char tooLongText[] =
    "molv: the arguments do not fit the 127 bytes of a DOS command line; nothing extracted\n";

} // namespace dos::common
