// What korval a and u share when they pack files: the level and threads,
// the progress on a terminal, and a line for each file packed.
#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "pack/archive_writer.h"

namespace cli {

extern const Option levelOption, threadsOption, allowChangesOption;

// -0 ... -9 into `level`; false for any other word.
bool takeLevel(const Word& word, int& level);
// A --threads value, from 1 to 1024; throws UsageError for `command`.
int threadCount(const std::string& value, const char* command);

// Bytes done of the total and the rate, on standard error, when it is a
// terminal and there is enough to wait for.
class Progress {
  public:
    Progress(uint64_t total, bool quiet);
    ~Progress() { clear(); }
    // Before other output to the terminal.
    void clear();
    void update(uint64_t done);

  private:
    uint64_t total_;
    bool shown_, drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

// What korval prints must arrive, or the archive is not made: a pipe closed
// early ends the run like any other failure.
void flushOutput(std::FILE* to);

// A warning on standard error, as the writer gives them.
void warn(const std::string& text);

// The writer's options for `files`: warnings of files that changed while
// they were read (which fail the archive unless `allowChanges`), and unless
// `quiet` a line on `info` for each file packed anew, with its sizes and
// method, and `summary` once the archive is complete, before it takes its
// name.
struct Packing {
    Packing(const std::vector<pack::InputFile>& files, int level, int threads, bool allowChanges,
            bool quiet, std::FILE* info,
            std::function<std::string(const pack::PackSummary&)> summary);
    Packing(const Packing&) = delete; // its options point back at it
    Packing& operator=(const Packing&) = delete;
    Progress progress;
    pack::PackOptions options;
};

} // namespace cli
