// korval x: extracting through the extractor's own run, on this host's DOS
// services, for archives whose stub cannot run here; or the bytes of the
// selected files to standard output.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/commands.h"
#include "cli/extraction_problem.h"
#include "cli/extractor_run.h"
#include "cli/korval_console.h"
#include "cli/pipes.h"
#include "cli/report_text.h"
#include "dos/linux/console.h"
#include "dos/linux/host_start.h"
#include "dos/linux/output_tree.h"
#include "format/directory.h"
#include "front/console.h"
#include "front/extraction.h"
#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/fd.h"

using namespace dos::linuxhost;

namespace cli {

namespace {

// --keep: a file whose output path exists is reported as skipped, on the
// extractor's console as its own reports are, and not written.
bool skipExisting(front::RunState& run, uint16_t fileName) {
    // Builds the output path in run.outputPath; both outputExists and the report below read it
    // from there.
    front::PathState state = front::appendFileName(run, fileName);
    char where[outputWhereRoom];
    // A path that is not usable counts as not skipped, so that extractFile still runs on it and
    // the caller counts its failure.
    if (state != front::pathUsable || !outputExists(run.outputPath, run.storedStart, where))
        return false;
    if (run.options.oneLine) front::clearLine(run);
    front::putOutputPath(run, fileName, state);
    consoleFileIs(run.outputPath, where);
    front::putString(run, run.options.oneLine ? " Skipped" : " Skipped\n\r");
    return true;
}

// Why the file just reported failed, where the host has not said so already:
// its path, as the extractor takes it, or its data.
std::string failure(const ArchiveSource& source, const front::RunState& run, uint16_t fileName,
                    std::unique_ptr<pack::Archive>& archive) {
    // Both names are read as zero-ended strings inside the directory buffer, at offsets the run
    // keeps: the entry's name at prefixDirectory, the file's at fileName.
    const char* dir =
        reinterpret_cast<const char*>(run.directoryBuffer.bytes + run.prefixDirectory);
    const char* name = reinterpret_cast<const char*>(run.directoryBuffer.bytes + fileName);
    // The path is judged first, from the names alone; the archive is opened only when they give no
    // reason.
    std::string why = describe(extractionProblem(dir, name));
    if (!why.empty()) return why;
    try {
        // The caller owns the reader, so the first failure that needs it opens the archive and
        // later ones use it again.
        if (!archive) archive = std::make_unique<pack::Archive>(source.path(), source.name());
        // The data offset is compared as well as the names, so that of two records with the same
        // path the one that failed is tested.
        const uint32_t at = format::readRecord(run.directoryBuffer, fileName).dataOffset;
        auto buffers = std::make_unique<unpack::UnpackBuffers>();
        for (const pack::ArchivedFile& f : archive->files())
            if (f.dataOffset == at && f.dirName == dir && f.name == name)
                return describe(pack::fileProblem(*archive, f, *buffers));
    } catch (const pack::Error& e) {
        // An archive that the reader does not take gives its own message as the reason.
        return e.what();
    }
    // No reason found: the caller prints no line of its own but still counts the file as failed.
    return "";
}

int extractFiles(const ArchiveSource& source, const std::vector<std::string>& passed, bool quiet,
                 bool keep) {
    front::RunState& run = startExtractorRun(source, passed);
    if (quiet) run.options.silent = true;
    // As the extractor: a reader that goes away must not end the
    // extraction half-way; the lost report is told at the end.
    std::signal(SIGPIPE, SIG_IGN);
    // Empties stdio's buffer before the run prints through the host console, so that earlier text
    // does not come out behind the report.
    std::fflush(stdout);
    if (!loadExtractorDirectory(run)) {
        // What the run has printed so far goes out before the error is thrown.
        hostFlushConsole();
        throw pack::Error(notAnArchive(source));
    }
    std::unique_ptr<pack::Archive> archive; // read again only to tell why a file failed
    size_t failed = 0;
    // Each round is one pass for the current SPEC. Its answer steers eachSpec: 0 puts the SPEC
    // among the unmatched, -1 ends the run, and a positive count moves on to the next SPEC.
    std::vector<std::string> unmatched = eachSpec(run, [&] {
        long taken = 0;
        bool goOn = front::extractionPass(run, [&](uint16_t fileName) {
            // Counted before the file is skipped or fails: a SPEC whose files were all skipped or
            // all failed has still matched and must not be reported as unmatched.
            taken++;
            if (keep && skipExisting(run, fileName)) return true;
            // Skipped and extracted files both answer true, which keeps the pass going; what
            // follows is for failures only.
            if (front::extractFile(run, fileName)) return true;
            failed++;
            std::string why = failure(source, run, fileName, archive);
            if (!why.empty()) {
                // The console is flushed first, so that the complaint comes after the report line
                // of the file it speaks of.
                hostFlushConsole();
                std::string stored =
                    reinterpret_cast<const char*>(run.directoryBuffer.bytes + run.prefixDirectory);
                stored += reinterpret_cast<const char*>(run.directoryBuffer.bytes + fileName);
                complain(source.name() + ": " + stored + ": not extracted: " + why);
            }
            // Under -e the first failure answers false, the pass ends and the round answers -1.
            // With three SPECs and a failure in the second, the third gets no pass and is not
            // named as unmatched either.
            return !run.options.stopOnError;
        });
        return goOn ? taken : -1;
    });
    hostFlushConsole();
    warnUnmatched(source.name(), unmatched);
    // An error number, or 0 when the whole report got out. It is asked for only after the flush
    // above, which may itself fail to write.
    const int lost = hostConsoleLost();
    if (lost != 0)
        complain(std::string("standard output: ") + std::strerror(lost) +
                 "; the report of the files is lost");
    // Thrown last, since it leaves the function: the unmatched SPECs and the lost report have been
    // told by then. Without a failed file, either of those two alone still makes the exit status
    // 1.
    if (failed != 0)
        throw pack::Error(source.name() + ": " + counted(failed, "file", "files") +
                          " could not be extracted");
    return unmatched.empty() && lost == 0 ? 0 : 1;
}

// Takes the unpacked bytes from fileProblem. A failed write throws, as the fault lies with the
// output and not with the file being read.
void writeOut(const uint8_t* b, size_t n) {
    if (!pack::writeFull(STDOUT_FILENO, b, n))
        throw pack::Error(pack::systemError("standard output"));
}

// -p: the selected files' bytes, each once, in stored order, whatever the
// order of the patterns.
int writeFiles(const ArchiveSource& source, const std::vector<std::string>& specs, bool recurse) {
    // Selecting makes its own run over the archive and throws before a byte is written if the
    // layout is damaged or no archive is found.
    Selection selection = selectFiles(source, specs, recurse, "nothing written");
    pack::Archive archive(source.path(), source.name());
    auto buffers = std::make_unique<unpack::UnpackBuffers>();
    size_t failed = 0;
    for (size_t i = 0; i < archive.files().size(); i++) {
        // The flags are indexed by stored place, the order of archive.files(), so a file that two
        // SPECs match is written once. With A.TXT stored before B.TXT, the SPECs B.TXT A.TXT still
        // write A.TXT first.
        if (!selection.chosen.at(i)) continue;
        const pack::ArchivedFile& f = archive.files()[i];
        // Checks and writes in one go, so part of a file may be out before its fault shows. The
        // loop then goes on with the next chosen file.
        std::string why = describe(pack::fileProblem(archive, f, *buffers, writeOut));
        if (why.empty()) continue;
        complain(source.name() + ": " + f.path + ": " + why);
        failed++;
    }
    warnUnmatched(source.name(), selection.unmatched);
    if (failed != 0)
        throw pack::Error(source.name() + ": " + counted(failed, "file", "files") +
                          " failed; what was written of " + (failed == 1 ? "it" : "them") +
                          " is not to be trusted");
    return selection.unmatched.empty() ? 0 : 1;
}

int extract(const std::vector<Word>& words) {
    // Misuse of the words throws here, before the source is made from ARCHIVE.
    const ExtractWords w = extractWords(words);
    ArchiveSource source(w.archive);
    return w.toOutput ? writeFiles(source, w.specs, w.recurse)
                      : extractFiles(source, w.tail, w.quiet, w.keep);
}

} // namespace

// The words -r A.PAK OUT *.TXT -n give the archive A.PAK, the tail OUT *.TXT -n -r and the specs
// OUT *.TXT.
ExtractWords extractWords(const std::vector<Word>& words) {
    ExtractWords x;
    bool archiveGiven = false;
    // Options of the extractor given before ARCHIVE go behind the words
    // that follow it: the extractor takes no destination or SPEC behind an
    // option.
    Args before;
    // Points into `words`, which outlives it. Of several such options, the last one is named in
    // the message.
    const Word* misfit = nullptr; // an option that -p does not take
    for (const Word& w : words) {
        if (w.is("--quiet")) {
            x.quiet = true;
        } else if (w.is("--keep")) {
            x.keep = true;
            misfit = &w;
        } else if (w.is("--to-stdout")) {
            x.toOutput = true;
        } else if (w.option == nullptr) {
            // The first word that is no option is ARCHIVE, and it goes into neither list.
            if (!archiveGiven) {
                x.archive = w.text;
                archiveGiven = true;
                continue;
            }
            // Kept in both lists, because -p may still follow: the tail serves extraction, with
            // the destination first, and the specs serve -p.
            x.specs.push_back(w.text);
            x.tail.push_back(w.text);
        } else {
            // -r is noted for -p and also handed on in the tail; the extractor's other options
            // have no meaning under -p.
            x.recurse = x.recurse || w.is("-r");
            if (!w.is("-r")) misfit = &w;
            (archiveGiven ? x.tail : before).push_back(w.text);
        }
    }
    if (!archiveGiven) throw UsageError{"x", "give an ARCHIVE"};
    // Checked after the loop, since -p may stand before or behind the option it does not go with.
    if (x.toOutput && misfit != nullptr)
        throw UsageError{"x", misfit->text + " does not go with -p, which takes SPECs and -r"};
    x.tail.insert(x.tail.end(), before.begin(), before.end());
    return x;
}

// Options with a long name are korval's own, and extractWords takes them out; those without one,
// -r among them, are passed to the extractor. A new option of korval's needs its own branch there,
// or it would land in the tail.
const Command extractCommand = {
    "x",
    "ARCHIVE [DEST] [SPEC...]",
    "extract files as the extractor would",
    "Extracts ARCHIVE exactly as its extractor would when run with the same words:\n"
    "below DEST (default: the current directory), the files that the SPECs select\n"
    "(DOS wildcards, a directory part ending in a backslash, for which a slash\n"
    "does as well; default: all), one pass for each SPEC, an existing file\n"
    "replaced. korval's own options may stand anywhere; the extractor's are handed\n"
    "to it in their place among the words, which must fit a DOS command line: 126\n"
    "characters, no blank inside a word, no empty word. With -p there is no DEST:\n"
    "every word is a SPEC. ARCHIVE - reads standard input. The report lines are\n"
    "the extractor's, each path as this host names the file (out/DOCS/A.TXT).\n"
    "The exit status is 1 when a file could not be extracted, and when a SPEC\n"
    "matched no file (each is named on standard error; the others are extracted).\n",
    {
        {'k', "keep", nullptr, "never replace an existing file: report it as skipped"},
        {'p', "to-stdout", nullptr,
         "write the selected files' bytes to standard output, in stored order"},
        {'q', "quiet", nullptr, "print nothing but errors (the extractor's -s)"},
        {'c', nullptr, nullptr, "the extractor's -c: write packed files as they are stored"},
        {'e', nullptr, nullptr, "the extractor's -e: stop at the first file that fails"},
        {'l', nullptr, nullptr, "the extractor's -l: report on one line"},
        {'n', nullptr, nullptr, "the extractor's -n: report names without their paths"},
        {'r', nullptr, nullptr,
         "the extractor's -r: SPECs without a directory part reach into directories"},
        {'s', nullptr, nullptr, "the extractor's -s: print nothing"},
    },
    extract,
};

} // namespace cli
