// korval x: extracting through the extractor's own run, on this host's DOS
// services, for archives whose stub cannot run here.
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "cli/commands.h"
#include "dos/host/host_start.h"
#include "front/extraction.h"
#include "pack/archive_reader.h"
#include "pack/error.h"

namespace cli {

namespace {

const char extractHelp[] =
    "usage: korval x [-q] ARCHIVE [DEST] [SPEC...] [-c] [-e] [-l] [-n] [-r]\n"
    "\n"
    "Extracts ARCHIVE exactly as its extractor would when run with the same words:\n"
    "below DEST (default: the current directory), the files that the SPECs select\n"
    "(DOS wildcards, a directory part ending in a backslash; default: all), with\n"
    "the extractor's options -c (write packed files as stored), -e (stop at the\n"
    "first failure), -l (one line), -n (names only), -r (SPECs without a\n"
    "directory part reach into directories). The words behind ARCHIVE must fit a\n"
    "DOS command line: 126 characters, no spaces inside a word, no empty word.\n"
    "\n"
    "options (before ARCHIVE):\n"
    "  -q    print nothing but errors\n";

front::RunState run;

// The extractor follows each record to its entry whatever the others say:
// records that share bytes would have it write them over and over. Such an
// archive is refused before anything is written. One that is not an archive
// at all is left to the extractor, which says so.
void refuseDamagedLayout(const std::string& archive) {
    std::string problem;
    try {
        problem = pack::layoutProblem(pack::Archive(archive));
    } catch (const pack::Error&) {
        return;
    }
    if (!problem.empty())
        throw pack::Error(archive + ": damaged: " + problem + "; nothing extracted");
}

} // namespace

ExtractWords parseExtractWords(const Args& args) {
    ExtractWords w;
    size_t i = 0;
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; i++) {
        if (args[i] == "--help" || args[i] == "-h") {
            w.help = true;
            return w;
        }
        if (args[i] != "-q") throw UsageError{"x", "unknown option '" + args[i] + "'"};
        w.quiet = true;
    }
    if (i == args.size()) throw UsageError{"x", "give an ARCHIVE"};
    w.archive = args[i++];
    // The words as the extractor would find them in its command tail, where
    // a blank splits a word and an empty one vanishes.
    for (; i < args.size(); i++) {
        if (args[i].find_first_of(" \t\r\n") != std::string::npos)
            throw pack::Error("x: '" + args[i] +
                              "' holds a blank, which a DOS command line cannot");
        if (args[i].empty())
            throw pack::Error("x: an empty word, which a DOS command line cannot hold");
        w.tail.push_back(args[i]);
    }
    return w;
}

int extractCommand(const Args& args) {
    const ExtractWords w = parseExtractWords(args);
    if (w.help) {
        std::fputs(extractHelp, stdout);
        return 0;
    }
    const std::string& archive = w.archive;
    if (access(archive.c_str(), R_OK) != 0) throw pack::Error(pack::systemError(archive));
    std::vector<const char*> words = {"korval"};
    for (const std::string& word : w.tail) words.push_back(word.c_str());
    if (!hostSetCommandTail(int(words.size()), words.data()))
        throw pack::Error("x: the words behind ARCHIVE do not fit the 127 bytes of a DOS "
                          "command line");
    refuseDamagedLayout(archive);
    char full[PATH_MAX];
    hostSetOwnPath(realpath(archive.c_str(), full) ? full : archive.c_str());
    front::startRun(run);
    if (w.quiet) run.options.silent = true;
    std::fflush(stdout);
    hostUseKorvalConsole();
    bool found = front::extractArchive(run);
    hostFlushConsole();
    if (!found) throw pack::Error(archive + ": not an archive");
    if (run.anyFailed) throw pack::Error(archive + ": some files could not be extracted");
    return 0;
}

} // namespace cli
