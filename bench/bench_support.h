// What both benchmarks share: the corpus, timing by medians, the table.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

struct CorpusFile {
    std::string path; // relative to the corpus
    Bytes data;
};

// Every file below `root` but its MANIFEST.md, in sorted order.
std::vector<CorpusFile> loadCorpus(const std::string& root);

// A row of the table: one top-level file, or a folder of small files whose
// bytes are packed file by file, as an archive holds them.
struct Group {
    std::string name;
    std::vector<const CorpusFile*> files;
    uint64_t bytes() const;
};
std::vector<Group> groupCorpus(const std::vector<CorpusFile>& files);

Bytes concatenate(const std::vector<CorpusFile>& files);

// The median of `runs` timings of `work`, in seconds.
double medianSeconds(int runs, const std::function<void()>& work);

// "Corpus at PATH" or a usage line; parses [--runs N] [CORPUS].
struct Args {
    std::string corpus;
    int runs = 5;
};
Args parseArgs(int argc, char** argv, const char* usage);

std::string mbps(uint64_t bytes, double seconds);
std::string ratio(uint64_t packed, uint64_t original);

} // namespace bench
