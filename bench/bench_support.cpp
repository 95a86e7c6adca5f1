/*
 * Supplies benchmarks with their input, timings and figures as text. Arguments come first, as they
 * name the corpus folder; its files are then read whole into memory and either grouped into table
 * rows or joined into one input. Groups only point into the loaded files, so that vector must stay
 * alive and unchanged while they are in use.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace bench {

std::vector<CorpusFile> loadCorpus(const std::string& root) {
    std::vector<CorpusFile> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::string rel = std::filesystem::relative(e.path(), root).string();
        if (rel == "MANIFEST.md") continue;
        std::ifstream f(e.path(), std::ios::binary);
        files.push_back({rel, Bytes((std::istreambuf_iterator<char>(f)), {})});
    }
    // Directory iteration has no fixed order; sorting keeps the rows and the joined input the same
    // from run to run.
    std::sort(files.begin(), files.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
    return files;
}

uint64_t Group::bytes() const {
    uint64_t n = 0;
    for (const CorpusFile* f : files) n += f->data.size();
    return n;
}

std::vector<Group> groupCorpus(const std::vector<CorpusFile>& files) {
    std::vector<Group> groups;
    std::map<std::string, size_t> folder;
    for (const CorpusFile& f : files) {
        // TREE/cmake/... and TREE/zoneinfo/America/... are folders of small files.
        std::string name = f.path;
        if (name.rfind("TREE/", 0) == 0) {
            size_t cut = name.find('/', 5);
            if (name.compare(5, 8, "zoneinfo") == 0) cut = name.find('/', cut + 1);
            name = name.substr(0, cut) + "/**";
        }
        auto [at, fresh] = folder.emplace(name, groups.size());
        if (fresh) groups.push_back({name, {}});
        groups[at->second].files.push_back(&f);
    }
    return groups;
}

Bytes concatenate(const std::vector<CorpusFile>& files) {
    Bytes all;
    for (const CorpusFile& f : files) all.insert(all.end(), f.data.begin(), f.data.end());
    return all;
}

double medianSeconds(int runs, const std::function<void()>& work) {
    std::vector<double> t;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        work();
        t.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    // Five runs give t[2], the middle one; four give t[2] too, the slower of the middle two. With
    // no runs there is no element to take, so runs must be at least 1.
    return t[t.size() / 2];
}

Args parseArgs(int argc, char** argv, const char* usage) {
    Args a;
    a.corpus = KORVAL_CORPUS_DIR;
    for (int i = 1; i < argc; i++) {
        std::string s = argv[i];
        if (s == "--runs" && i + 1 < argc) {
            // Text that is no number counts as 0 and so becomes 1 run. A last --runs without its
            // value falls to the next branch and exits with 2.
            a.runs = std::max(1, std::atoi(argv[++i]));
        } else if (s == "--help" || s == "-h" || s[0] == '-') {
            std::printf("%s", usage);
            std::exit(s[0] == '-' && s != "--help" && s != "-h" ? 2 : 0);
        } else {
            a.corpus = s;
        }
    }
    if (!std::filesystem::is_directory(a.corpus)) {
        std::fprintf(stderr, "no corpus at %s\n", a.corpus.c_str());
        std::exit(1);
    }
    return a;
}

std::string mbps(uint64_t bytes, double seconds) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", seconds > 0 ? double(bytes) / 1e6 / seconds : 0.0);
    return b;
}

std::string ratio(uint64_t packed, uint64_t original) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", original ? double(packed) / double(original) : 0.0);
    return b;
}

} // namespace bench
