/*
 * Holds what packing commands share: the options for level, threads and changing files, the
 * progress line, and the callbacks through which a running pack reports. A Packing fills its pack
 * options with functions that work on its own progress line. Each of them that prints text takes
 * the progress line away first, as both may go to the same terminal. Output that cannot be written
 * ends the work with an exception.
 */
#include "cli/packing.h"

#include <unistd.h>

#include <cstdlib>

#include "cli/report_text.h"
#include "pack/error.h"
#include "pack/levels.h"
#include "pack/storable_names.h"

namespace cli {

const Option levelOption = {char('0' + pack::storingLevel), nullptr, nullptr,
                            "-0 stores, -1 packs fastest, -9 (the default) packs smallest",
                            char('0' + pack::maxLevel)};
const Option threadsOption = {0, "threads", "N",
                              "run at most N threads (default: one per processor korval may use)"};
const Option allowChangesOption = {
    0, "allow-changes", nullptr,
    "a file that changes while it is read gives a warning, and its bytes as read"};

namespace {

// 8 MiB, 8,388,608 bytes; a smaller total shows no progress line.
const uint64_t progressThreshold = 8 << 20;

uint64_t totalSize(const std::vector<pack::InputFile>& files) {
    uint64_t total = 0;
    for (const pack::InputFile& f : files) total += f.size;
    return total;
}

} // namespace

bool takeLevel(const Word& w, int& level) {
    // Matches any digit of the option's range, not just 0. The parser gives each letter its own
    // spelling, so "-q6" arrives here as "-6" and text[1] is the digit.
    if (!w.is("-0")) return false;
    level = w.text[1] - '0';
    return true;
}

int threadCount(const std::string& v, const char* command) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // The empty string needs its own test, as strtol stops at its end just as it does behind a
    // whole number. "4x" stops at the x and is refused; a number too large for long comes back as
    // the largest one and fails the limit.
    if (v.empty() || *end != 0 || n < 1 || n > 1024)
        throw UsageError{command, "--threads takes a count from 1 to 1024"};
    return int(n);
}

// last_ begins at start_, so nothing is drawn in the first 200 milliseconds.
Progress::Progress(uint64_t total, bool quiet)
    : total_(total), shown_(!quiet && isatty(STDERR_FILENO) && total >= progressThreshold),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::clear() {
    // Overwrites the line with 60 blanks and returns to its start, but only if one is drawn, so it
    // may be called before any output.
    if (drawn_) std::fprintf(stderr, "\r%*s\r", 60, "");
    drawn_ = false;
}

void Progress::update(uint64_t done) {
    if (!shown_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    // total_ cannot be 0 in the division, since shown_ requires the threshold. The blanks at the
    // end cover what a longer line before it left behind.
    std::fprintf(stderr, "\rkorval: %.1f of %.1f MB (%d%%), %.1f MB/s   ", done / 1e6, total_ / 1e6,
                 int(done * 100 / total_), seconds > 0 ? done / 1e6 / seconds : 0.0);
    drawn_ = true;
}

void flushOutput(std::FILE* to) {
    if (std::fflush(to) != 0 || std::ferror(to))
        throw pack::Error(pack::systemError(to == stdout ? "standard output" : "standard error"));
}

void warn(const std::string& text) { complain("warning: " + text); }

Packing::Packing(const std::vector<pack::InputFile>& files, int level, int threads,
                 bool allowChanges, bool quiet, std::FILE* info,
                 std::function<std::string(const pack::PackSummary&)> summary)
    : progress(totalSize(files), quiet) {
    options.level = level;
    options.threads = threads;
    options.allowChanges = allowChanges;
    // Set before the return for quiet, so warnings come through even then. The functions hold this
    // object's address: it must stay in place for as long as the options are in use.
    options.warning = [this](const std::string& text) {
        progress.clear();
        warn(text);
    };
    options.progress = [this](uint64_t done) { progress.update(done); };
    if (quiet) return;
    options.fileDone = [this, info](const pack::InputFile& f, int method, uint64_t entry) {
        if (f.kept.size != 0) return; // copied as it was
        progress.clear();
        // The data behind the packed header, as korval l shows it.
        uint64_t data = pack::entryDataSize(method, entry);
        std::fprintf(info, "  %-40s %12s -> %12s  %s\n",
                     pack::printableName(f.dirName + f.name).c_str(), grouped(f.size).c_str(),
                     grouped(data).c_str(), methodName(method));
        // Flushed after each file, so that a full disk or closed pipe stops the work here and not
        // at its end.
        flushOutput(info);
    };
    options.finished = [this, info, summary](const pack::PackSummary& s) {
        progress.clear();
        std::fprintf(info, "%s\n", summary(s).c_str());
        flushOutput(info);
    };
}

} // namespace cli
