/*
 * Runs the extractor's code inside korval on a single shared run state. startExtractorRun sets the
 * command tail and the archive's path and starts the run; loadExtractorDirectory must follow
 * before files are selected, and eachSpec then moves through the patterns. The archive reader
 * looks at the archive first, to refuse a damaged layout and to keep its message for notAnArchive.
 * selectFiles goes through the same steps but only marks files.
 */
#include "cli/extractor_run.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "dos/host/host_start.h"
#include "front/archive_directory.h"
#include "front/extraction.h"
#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/names.h"

namespace cli {

namespace {

front::RunState run;
std::string unread; // why the reader took no archive, should the extractor find none either

void refuseDamagedLayout(const ArchiveSource& source) {
    std::string problem;
    try {
        problem = pack::layoutProblem(pack::Archive(source.path(), source.name()));
    } catch (const pack::Error& e) {
        // Not thrown here: the extractor looks for the archive in its own way and decides. The
        // message is kept for notAnArchive in case it finds none either.
        unread = e.what();
        return;
    }
    // Outside the try block, so that the handler above does not swallow this refusal.
    if (!problem.empty())
        throw pack::Error(source.name() + ": damaged: " + problem + "; nothing extracted");
}

} // namespace

void setCommandTail(const std::vector<std::string>& passed) {
    std::vector<const char*> words = {"korval"};
    // The tail splits a word at a blank and loses an empty one, so that the
    // next word would take its place.
    for (const std::string& w : passed) {
        // The loop must go by reference: words keeps pointers into the strings of the caller's
        // list, and a copy would be gone before hostSetCommandTail reads them.
        if (w.find_first_of(" \t\r\n") != std::string::npos)
            throw pack::Error("'" + w + "' holds a blank, which a DOS command line cannot");
        if (w.empty()) throw pack::Error("an empty word, which a DOS command line cannot hold");
        words.push_back(w.c_str());
    }
    if (!hostSetCommandTail(int(words.size()), words.data()))
        throw pack::Error("the words behind ARCHIVE do not fit the 127 bytes of a DOS "
                          "command line");
}

front::RunState& startExtractorRun(const ArchiveSource& source,
                                   const std::vector<std::string>& passed) {
    // The words are checked before the archive is read, and both checks come before the shared run
    // is started.
    setCommandTail(passed);
    refuseDamagedLayout(source);
    char full[PATH_MAX];
    // When the full path cannot be found, the path as given is used.
    hostSetOwnPath(realpath(source.path().c_str(), full) ? full : source.path().c_str());
    front::startRun(run);
    return run;
}

bool loadExtractorDirectory(front::RunState& r) {
    return front::locateArchive(r) && front::loadDirectory(r);
}

std::string notAnArchive(const ArchiveSource& source) {
    return unread.empty() ? source.name() + ": not an archive" : unread;
}

std::string specText(const front::RunState& r) {
    std::string s;
    // specWord is an offset into the tail, and the word ends at a blank or the closing carriage
    // return: standing at the start of `*.C -r`, it gives `*.C`.
    for (uint8_t p = r.specWord; r.commandTail[p] != ' ' && r.commandTail[p] != '\r'; p++)
        s += char(r.commandTail[p]);
    return s;
}

void warnUnmatched(const std::string& archive, const std::vector<std::string>& unmatched) {
    for (const std::string& s : unmatched)
        std::fprintf(stderr, "korval: %s: %s matches no file\n", archive.c_str(),
                     pack::printableName(s).c_str());
}

Selection selectFiles(const ArchiveSource& source, const std::vector<std::string>& specs,
                      bool recurse) {
    std::vector<std::string> passed = {"."}; // a destination, which no file reaches
    passed.insert(passed.end(), specs.begin(), specs.end());
    if (recurse) passed.push_back("-r");
    front::RunState& r = startExtractorRun(source, passed);
    r.options.silent = true;
    if (!loadExtractorDirectory(r)) throw pack::Error(notAnArchive(source));
    // Each record's place among all, as the archive reader counts them.
    std::map<uint16_t, size_t> place;
    const uint8_t firstSpec = r.specWord;
    // With specWord at 0 no pattern applies, so this pass numbers all the records: the first gets
    // 0, the next 1. The offset is put back afterwards, or eachSpec would not start at the first
    // pattern.
    r.specWord = 0;
    front::forEachSelectedFile(r, [&](const format::FileRecord& record) {
        place.emplace(record.fileName, place.size());
        return true;
    });
    r.specWord = firstSpec;
    Selection s;
    s.chosen.assign(place.size(), false);
    s.unmatched = eachSpec(r, [&] {
        long taken = 0;
        front::forEachSelectedFile(r, [&](const format::FileRecord& record) {
            // A file that two patterns match is marked twice but chosen once. It counts for both,
            // so the second is not reported as unmatched.
            s.chosen[place.at(record.fileName)] = true;
            taken++;
            return true;
        });
        return taken;
    });
    return s;
}

} // namespace cli
