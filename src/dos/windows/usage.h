// What the Windows extractor prints for --help and --version. The words
// are its own: the extractor's command line has no others.
#pragma once

#ifndef KORVAL_VERSION
#define KORVAL_VERSION "unknown"
#endif
#ifndef KORVAL_TARGET_LABEL
#define KORVAL_TARGET_LABEL "Windows"
#endif

inline const char usageText[] =
    "usage: SFX [destination] [pattern ...] [-c] [-e] [-l] [-n] [-r] [-s]\n"
    "\n"
    "Extracts the files of this self-extracting archive below destination, or\n"
    "the current folder. Each file pattern (an optional folder part ending in a\n"
    "backslash, then a name with the wildcards * and ?) is one pass over the\n"
    "archive; without one, every file is extracted. Option words may stand\n"
    "anywhere:\n"
    "  -c  write compressed files as stored\n"
    "  -e  stop at the first file that fails\n"
    "  -l  keep every report on one line\n"
    "  -n  report names without paths\n"
    "  -r  let a pattern without folder part reach into subfolders\n"
    "  -s  print nothing\n"
    "\n"
    "The exit code is the number of files extracted without error, modulo 256.\n"
    "For a status of 0 (success) or 1 (failure) in scripts, run\n"
    "'korval x SFX [destination] [pattern ...]' instead.\n";

inline const char versionText[] =
    "molv " KORVAL_VERSION " (KORVAL SFX 2.18), " KORVAL_TARGET_LABEL "\n";
