#include "cli/extractor_run.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "cli/report_text.h"
#include "dos/dos.h"
#include "dos/linux/host_start.h"
#include "front/archive_directory.h"
#include "front/extraction.h"
#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/storable_names.h"

using namespace dos::linuxhost;

namespace cli {

namespace {

front::RunState run;
// The extractor never closes its archive; korval, which may start runs one
// after another in one process, closes a run's when the next one starts.
const uint16_t noArchive = 0xFFFF;
bool archiveOpen = false;
std::string unread; // why the reader took no archive, should the extractor find none either

void refuseDamagedLayout(const ArchiveSource& source, const std::string& outcome) {
    std::string problem;
    try {
        problem = describe(pack::layoutProblem(pack::Archive(source.path(), source.name())));
    } catch (const pack::Error& e) {
        unread = e.what();
        return;
    }
    if (!problem.empty())
        throw pack::Error(source.name() + ": damaged: " + problem + "; " + outcome);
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
                                   const std::vector<std::string>& passed,
                                   const std::string& outcome) {
    // A SPEC names stored levels, which the archive parts with '\': '/' is
    // taken for it, as unzip and tar take it. The destination, the first
    // word, is a host path and keeps its slashes.
    std::vector<std::string> words = passed;
    for (size_t i = 1; i < words.size(); i++)
        std::replace(words[i].begin(), words[i].end(), '/', '\\');
    setCommandTail(words);
    refuseDamagedLayout(source, outcome);
    char full[PATH_MAX];
    hostSetOwnPath(realpath(source.path().c_str(), full) ? full : source.path().c_str());
    if (archiveOpen) dos::dosClose(run.archiveHandle);
    archiveOpen = false;
    front::startRun(run);
    return run;
}

bool loadExtractorDirectory(front::RunState& r) {
    r.archiveHandle = noArchive;
    const bool loaded = front::locateArchive(r) && front::loadDirectory(r);
    archiveOpen = r.archiveHandle != noArchive;
    return loaded;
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
    for (const std::string& s : unmatched) complain(archive + ": " + s + " matches no file");
}

Selection selectFiles(const ArchiveSource& source, const std::vector<std::string>& specs,
                      bool recurse, const std::string& outcome) {
    std::vector<std::string> patterns, directories;
    for (const std::string& s : specs)
        (s.back() == '\\' || s.back() == '/' ? directories : patterns).push_back(s);
    std::vector<std::string> passed = {"."}; // a destination, which no file reaches
    passed.insert(passed.end(), patterns.begin(), patterns.end());
    if (recurse) passed.push_back("-r");
    front::RunState& r = startExtractorRun(source, passed, outcome);
    r.options.silent = true;
    if (!loadExtractorDirectory(r)) throw pack::Error(notAnArchive(source));
    // Each record's place among all, as the archive reader counts them.
    std::map<uint16_t, size_t> place;
    const uint8_t firstSpec = r.specWord;
    r.specWord = 0;
    front::forEachSelectedFile(r, [&](const format::FileRecord& record) {
        place.emplace(record.fileName, place.size());
        return true;
    });
    r.specWord = firstSpec;
    Selection s;
    s.chosen.assign(place.size(), false);
    if (!patterns.empty() || directories.empty())
        s.unmatched = eachSpec(r, [&] {
            long taken = 0;
            front::forEachSelectedFile(r, [&](const format::FileRecord& record) {
                s.chosen[place.at(record.fileName)] = true;
                taken++;
                return true;
            });
            return taken;
        });
    if (directories.empty()) return s;
    // Compared as the extractor compares a directory part: a SPEC
    // upper-cased, the stored name as stored.
    pack::Archive archive(source.path(), source.name());
    for (const std::string& d : directories) {
        std::string prefix = pack::upcased(d);
        std::replace(prefix.begin(), prefix.end(), '/', '\\');
        while (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
        if (!prefix.empty()) prefix += '\\'; // the root, "\\" alone, holds everything
        bool any = false;
        for (size_t i = 0; i < archive.files().size(); i++) {
            if (archive.files()[i].dirName.compare(0, prefix.size(), prefix) != 0) continue;
            s.chosen.at(i) = true;
            any = true;
        }
        if (!any) s.unmatched.push_back(d);
    }
    return s;
}

} // namespace cli
