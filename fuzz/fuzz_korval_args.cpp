// Any words for korval a, l, t and x, parsed as each command takes them and
// nothing run: the parse ends in its result or a usage error; a result
// written back as words, in the plainest form, parses to itself; and the
// words korval x hands the extractor reach its command tail one for one.
//
// The input: a byte choosing the command (value % 4: a, l, t, x), then the
// words, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "dos/dos.h"
#include "dos/host/host_start.h"
#include "front/command_line.h"
#include "fuzz_check.h"
#include "pack/error.h"

namespace {

using cli::Args;

// An accepted result written back as words must be accepted again.
template <class Parse> auto reparsed(Parse parse, const Args& words) {
    try {
        return parse(words);
    } catch (...) {
        FUZZ_CHECK(!"the plain form of an accepted result is refused");
        throw;
    }
}

bool sameAdd(const cli::AddWords& a, const cli::AddWords& b) {
    return a.help == b.help && a.level == b.level && a.dos == b.dos && a.quiet == b.quiet &&
           a.allowChanges == b.allowChanges && a.threads == b.threads && a.stub == b.stub &&
           a.archive == b.archive && a.paths == b.paths;
}

Args written(const cli::AddWords& w) {
    Args a = {std::string{'-', char('0' + w.level)}};
    if (w.dos) a.push_back("--dos");
    if (w.quiet) a.push_back("-q");
    if (w.allowChanges) a.push_back("--allow-changes");
    if (w.threads != 0) a.insert(a.end(), {"--threads", std::to_string(w.threads)});
    if (!w.stub.empty()) a.insert(a.end(), {"--stub", w.stub});
    a.push_back("--");
    a.push_back(w.archive);
    a.insert(a.end(), w.paths.begin(), w.paths.end());
    return a;
}

void checkAdd(const Args& words) {
    cli::AddWords w = cli::parseAddWords(words);
    if (w.help) return;
    FUZZ_CHECK(w.level >= 0 && w.level <= 9);
    FUZZ_CHECK(w.threads >= 0 && w.threads <= 1024);
    FUZZ_CHECK(!w.paths.empty());
    FUZZ_CHECK(sameAdd(reparsed(cli::parseAddWords, written(w)), w));
}

void checkArchive(const Args& words, bool test) {
    auto parse = test ? cli::parseTestWords : cli::parseListWords;
    cli::ArchiveWords w = parse(words);
    if (w.help) return;
    FUZZ_CHECK(!w.archive.empty());
    Args again = {w.archive};
    if (w.quiet) again.insert(again.begin(), "-q");
    cli::ArchiveWords v = reparsed(parse, again);
    FUZZ_CHECK(!v.help && v.quiet == w.quiet && v.archive == w.archive);
}

// The words of the extractor's command tail, split as it splits them.
Args tailWords() {
    front::RunState run{};
    run.commandTail = dosCommandTail();
    Args words;
    front::TailPos at = front::skipBlanks(run, 1);
    while (!at.atEnd) {
        front::TailPos end = front::skipWord(run, at.pos);
        std::string word;
        for (uint8_t p = at.pos; p != end.pos && run.commandTail[p] != ' '; p++)
            word += char(run.commandTail[p]);
        words.push_back(word);
        at = end;
    }
    return words;
}

void checkExtract(const Args& words) {
    cli::ExtractWords w = cli::parseExtractWords(words);
    if (w.help) return;
    Args again = {w.archive};
    if (w.quiet) again.insert(again.begin(), "-q");
    again.insert(again.end(), w.tail.begin(), w.tail.end());
    cli::ExtractWords v = reparsed(cli::parseExtractWords, again);
    FUZZ_CHECK(!v.help && v.quiet == w.quiet && v.archive == w.archive && v.tail == w.tail);

    std::vector<const char*> argv = {"korval"};
    for (const std::string& t : w.tail) argv.push_back(t.c_str());
    if (hostSetCommandTail(int(argv.size()), argv.data())) FUZZ_CHECK(tailWords() == w.tail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Args words;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t from = 0, at;; from = at + 1) {
        at = text.find('\0', from);
        words.push_back(text.substr(from, at - from));
        if (at == std::string::npos) break;
    }
    try {
        switch (data[0] % 4) {
        case 0: checkAdd(words); break;
        case 1: checkArchive(words, false); break;
        case 2: checkArchive(words, true); break;
        default: checkExtract(words); break;
        }
    } catch (const cli::UsageError&) {
    } catch (const pack::Error&) {}
    return 0;
}
