// Compression on the shared corpus: korval -9 and -1 beside gzip -9, xz -9
// and a textbook greedy LZSS, per file and overall, with medians of timings.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench_support.h"
#include "lzss.h"
#include "pack/encoder.h"

namespace {

using namespace bench;

// Sizes and speeds are gathered separately: measure first packs every input once with each packer
// to add up the sizes, then repeats only korval's packing for the timings, so the outside tools
// and LZSS get a ratio but no speed. Inputs of a group are always packed one at a time, and their
// sizes and times are summed. main prints a row per group, adds the rows up, and finally measures
// the whole corpus joined into one input, which is the row the targets are set against.
const char usage[] = "usage: pack_bench [--runs N] [CORPUS]\n"
                     "Packs every file of CORPUS (default: the shared corpus) with korval -9 and\n"
                     "-1 (all threads and one), gzip -9, xz -9 and a greedy 4 KiB LZSS; prints\n"
                     "ratios (packed / original) and the median MB/s of N runs (default 5).\n";

// Counts the packed bytes as they are handed over and keeps none of them, so the timings include
// no cost of storing the output. A thread count of 0 stands for the default, all threads.
uint64_t korvalSize(const Bytes& data, int level, int threads) {
    pack::EncodeOptions o;
    o.level = level;
    o.threads = threads;
    uint64_t n = 0;
    pack::encodeMethod2(data.data(), data.size(), o, [&](const uint8_t*, size_t c) { n += c; });
    return n;
}

// The size of what `command` (reading the file named last) writes.
uint64_t toolSize(const std::string& command, const Bytes& data) {
    // Must be a writable array, because mkstemp replaces the X's in place with the name it chose.
    char path[] = "/tmp/korval-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, data.data(), data.size()) != ssize_t(data.size())) std::exit(1);
    close(fd);
    FILE* p = popen((command + " '" + path + "'").c_str(), "r");
    uint64_t n = 0;
    char buffer[1 << 16];
    // Reads until the tool closes its output, since closing the pipe early could end the tool by a
    // signal and make its status a failure. A failed popen skips the loop and is reported below
    // through the status of -1.
    for (size_t got; p && (got = fread(buffer, 1, sizeof buffer, p)) > 0;) n += got;
    int status = p ? pclose(p) : -1;
    // Only after pclose, when the tool has exited and no longer needs to open the file by its
    // name.
    unlink(path);
    if (status != 0) {
        std::fprintf(stderr, "'%s' failed\n", command.c_str());
        return 0;
    }
    return n;
}

struct Row {
    std::string name;
    uint64_t bytes = 0;
    uint64_t k9 = 0, k1 = 0, gz = 0, xz = 0, lzss = 0;
    double t9 = 0, t9one = 0, t1 = 0, t1one = 0;
};

Row measure(const std::string& name, const std::vector<const Bytes*>& inputs, int runs) {
    Row r;
    r.name = name;
    for (const Bytes* b : inputs) {
        r.bytes += b->size();
        r.k9 += korvalSize(*b, pack::maxLevel, 0);
        r.k1 += korvalSize(*b, pack::minLevel, 0);
        // With -n gzip leaves the file name and time out of its header, so the temporary name adds
        // nothing to the size.
        r.gz += toolSize("gzip -9 -n -c", *b);
        // One thread keeps xz from splitting the input into blocks for several threads, which
        // could change the size.
        r.xz += toolSize("xz -9 -T1 -c", *b);
        r.lzss += lzssSize(b->data(), b->size());
    }
    auto timed = [&](int level, int threads) {
        // One timing covers a pass over all inputs of the group, so the median is taken of the
        // group's total and not file by file.
        return medianSeconds(runs, [&] {
            for (const Bytes* b : inputs) korvalSize(*b, level, threads);
        });
    };
    r.t9 = timed(pack::maxLevel, 0);
    r.t9one = timed(pack::maxLevel, 1);
    r.t1 = timed(pack::minLevel, 0);
    r.t1one = timed(pack::minLevel, 1);
    return r;
}

void print(const Row& r) {
    std::printf("%-28s %11llu  %7s %7s %7s  %7s %7s %7s  %7s %7s %7s\n", r.name.c_str(),
                (unsigned long long)r.bytes, ratio(r.k9, r.bytes).c_str(),
                mbps(r.bytes, r.t9).c_str(), mbps(r.bytes, r.t9one).c_str(),
                ratio(r.k1, r.bytes).c_str(), mbps(r.bytes, r.t1).c_str(),
                mbps(r.bytes, r.t1one).c_str(), ratio(r.gz, r.bytes).c_str(),
                ratio(r.xz, r.bytes).c_str(), ratio(r.lzss, r.bytes).c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    Args args = parseArgs(argc, argv, usage);
    std::vector<CorpusFile> files = loadCorpus(args.corpus);
    std::printf("corpus %s: %zu files; median of %d runs; %u threads by default\n\n",
                args.corpus.c_str(), files.size(), args.runs, std::thread::hardware_concurrency());
    std::printf("%-28s %11s  %23s  %23s  %7s %7s %7s\n", "", "", "----- korval -9 -----",
                "----- korval -1 -----", "gzip -9", "xz -9", "LZSS");
    std::printf("%-28s %11s  %7s %7s %7s  %7s %7s %7s  %7s %7s %7s\n", "file", "bytes", "ratio",
                "MB/s", "1T MB/s", "ratio", "MB/s", "1T MB/s", "ratio", "ratio", "ratio");
    Row each;
    each.name = "all files, one by one";
    for (const Group& g : groupCorpus(files)) {
        std::vector<const Bytes*> inputs;
        for (const CorpusFile* f : g.files) inputs.push_back(&f->data);
        Row r = measure(g.name, inputs, args.runs);
        print(r);
        each.bytes += r.bytes;
        // Adding sizes before dividing weights each group by its bytes: 100 of 1000 and 90 of 100
        // give 190 / 1100, about 0.173, not the 0.5 that averaging 0.1 and 0.9 would give.
        each.k9 += r.k9, each.k1 += r.k1, each.gz += r.gz, each.xz += r.xz, each.lzss += r.lzss;
        each.t9 += r.t9, each.t9one += r.t9one, each.t1 += r.t1, each.t1one += r.t1one;
    }
    std::printf("\n");
    print(each);
    Bytes all = concatenate(files);
    Row whole = measure("all files as one input", {&all}, args.runs);
    print(whole);
    // The measured figures are printed beside the targets for the reader to compare; missing one
    // does not change the exit code.
    std::printf("\ntargets on the corpus as one input: -9 ratio <= 0.365 (%s), -9 >= 20 MB/s (%s), "
                "-1 >= 100 MB/s (%s)\n",
                ratio(whole.k9, whole.bytes).c_str(), mbps(whole.bytes, whole.t9).c_str(),
                mbps(whole.bytes, whole.t1).c_str());
    return 0;
}
