// Decoding on the shared corpus: the extractor's decoder with both CRCs, in
// its own buffer sizes and in process, on its best fast loop, on the build
// for any x86-64 and on its careful path alone (the DOS decoder's path),
// beside zlib's and libdeflate's inflate of the same deflated files, in MB/s
// of output. Every run times each decoder once, in turn, so that the load
// of the machine falls on all alike; the table gives the medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "bench_support.h"
#include "pack/encoder.h"
#include "unpack/crc16.h"
#include "unpack/decode_fast.h"
#include "unpack/unpack_memory.h"
#ifdef KORVAL_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef KORVAL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

using namespace bench;

// Each group of corpus files is packed once by prepare, and measure then hands the same streams to
// every entry of decoders, checks each result against the original and times whole passes over the
// group. All decoders write into the one global output, which main must size before the first call
// and which holds only the last decoded file. The order of the decoder list is a contract: korval
// stands first as the base of the ratios, its two variants follow, and whatever comes from index 3
// on is a peer with a ratio column.
const char usage[] =
    "usage: decode_bench [--runs N] [CORPUS]\n"
    "Decodes every file of CORPUS (default: the shared corpus), packed by korval\n"
    "-9, with the extractor's decoder and both CRCs: on its best fast loop, on the\n"
    "one for any x86-64 and on its careful path alone; and the same files deflated\n"
    "at level 9 with zlib's and libdeflate's inflate, each with its checksum;\n"
    "prints the median MB/s of output of N runs (default 5) and the same-run\n"
    "ratios of korval's speed to the others'.\n";

struct Packed {
    // Borrowed, not copied: the corpus file or the joined input must outlive this struct.
    const Bytes* original;
    Bytes stream; // korval -9
    Bytes deflated;
};

Packed prepare(const Bytes& data) {
    Packed p = {&data, {}, {}};
    pack::EncodeOptions o;
    pack::encodeMethod2(data.data(), data.size(), o, [&](const uint8_t* b, size_t n) {
        p.stream.insert(p.stream.end(), b, b + n);
    });
#ifdef KORVAL_HAVE_ZLIB
    // n goes in as the room available, here the worst case for this input, and comes back as the
    // size written, so the second resize cuts off the unused tail.
    uLongf n = compressBound(uLong(data.size()));
    p.deflated.resize(n);
    if (compress2(p.deflated.data(), &n, data.data(), uLong(data.size()), 9) != Z_OK) std::exit(1);
    p.deflated.resize(n);
#endif
    return p;
}

unpack::UnpackBuffers buffers;
Bytes output;

// Decodes into `output`, as the extractor hands its window to the file.
bool korvalDecode(const Packed& p) {
    size_t at = 0;
    auto write = [&](const uint8_t* b, uint16_t n) {
        // There is no bounds check here, so output must already have room for the whole file; main
        // sizes it to the sum of all files, which covers each single one and the joined input.
        std::memcpy(output.data() + at, b, n);
        at += n;
        return true;
    };
    unpack::StreamResult d =
        unpack::unpackMemory(p.stream.data(), uint32_t(p.stream.size()), buffers, write);
    // A clean end is not enough: the byte count must also match, or a stream that stopped early
    // would pass as decoded.
    return d.end == unpack::goOn && at == p.original->size();
}

// The loop choice outlives the call, so it is set back to best afterwards; the plain korval entry
// chooses nothing itself and would otherwise run on whatever loop the previous decoder left
// behind.
bool korvalDecodeOn(unpack::FastLoop loop, const Packed& p) {
    unpack::chooseFastLoop(loop);
    bool ok = korvalDecode(p);
    unpack::chooseFastLoop(unpack::FastLoop::best);
    return ok;
}

#ifdef KORVAL_HAVE_ZLIB
bool zlibInflate(const Packed& p) {
    // Holds the capacity of output on the way in and the decoded size on the way out, which is
    // then compared with the original's.
    uLongf n = uLongf(output.size());
    return uncompress(output.data(), &n, p.deflated.data(), uLong(p.deflated.size())) == Z_OK &&
           n == p.original->size();
}
#endif

#ifdef KORVAL_HAVE_LIBDEFLATE
// One decompressor is allocated at start-up and reused by every call, so its allocation stays out
// of the timings.
libdeflate_decompressor* libdeflate = libdeflate_alloc_decompressor();

bool libdeflateInflate(const Packed& p) {
    size_t n = 0;
    return libdeflate_zlib_decompress(libdeflate, p.deflated.data(), p.deflated.size(),
                                      output.data(), output.size(), &n) == LIBDEFLATE_SUCCESS &&
           n == p.original->size();
}
#endif

struct Decoder {
    const char* name;
    std::function<bool(const Packed&)> decode;
};

// Peers may be appended, but the first three places must stay as they are, since the table and the
// totals count on them.
std::vector<Decoder> decoders() {
    using unpack::FastLoop;
    std::vector<Decoder> d = {
        {"korval", korvalDecode},
        {"generic", [](const Packed& p) { return korvalDecodeOn(FastLoop::generic, p); }},
        {"careful", [](const Packed& p) { return korvalDecodeOn(FastLoop::none, p); }},
    };
#ifdef KORVAL_HAVE_ZLIB
    d.push_back({"zlib", zlibInflate});
#endif
#ifdef KORVAL_HAVE_LIBDEFLATE
    d.push_back({"libdeflate", libdeflateInflate});
#endif
    return d;
}

struct Row {
    std::string name;
    uint64_t bytes = 0;
    std::vector<double> seconds;             // median per decoder
    // Indexed like the decoders; the entry for korval itself stays empty.
    std::vector<std::vector<double>> ratios; // per other decoder: korval's speed to its, each run
};

Row measure(const std::string& name, const std::vector<Packed>& packed,
            const std::vector<Decoder>& ds, int runs) {
    Row r;
    r.name = name;
    for (const Packed& p : packed) {
        r.bytes += p.original->size();
        // Checked once, outside the timings.
        for (const Decoder& d : ds)
            if (!d.decode(p) || std::memcmp(output.data(), p.original->data(), p.original->size()))
                std::fprintf(stderr, "%s: %s decodes wrongly\n", name.c_str(), d.name);
    }
    std::vector<std::vector<double>> t(ds.size());
    r.ratios.resize(ds.size());
    for (int run = 0; run < runs; run++) {
        for (size_t i = 0; i < ds.size(); i++) {
            auto start = std::chrono::steady_clock::now();
            // The result is ignored here because the check above has already reported a wrong
            // decoder; such a decoder is still timed and still gets its column.
            for (const Packed& p : packed) ds[i].decode(p);
            t[i].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        // Time over time gives speed over speed: if korval takes 0.1 s and zlib 0.2 s in the same
        // run, the ratio is 2.00 and korval is twice as fast. This has to happen before the sort
        // below, which breaks the pairing of runs.
        for (size_t i = 1; i < ds.size(); i++) r.ratios[i].push_back(t[i].back() / t[0].back());
    }
    for (auto& v : t) {
        std::sort(v.begin(), v.end());
        // With 5 runs this takes the third smallest time; with an even number, such as 4, it takes
        // the upper of the two middle ones.
        r.seconds.push_back(v[v.size() / 2]);
    }
    return r;
}

// Takes its argument by value, so the sort leaves the caller's runs in their order.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void printHeader(const std::vector<Decoder>& ds) {
    std::printf("%-26s %10s", "file", "bytes");
    for (const Decoder& d : ds) std::printf(" %10s", d.name);
    // The precision cuts long names to the column, so "/libdeflate" prints as "/libdefl".
    for (size_t i = 3; i < ds.size(); i++)
        std::printf("  %8.8s", (std::string("/") + ds[i].name).c_str());
    std::printf("\n");
}

void print(const Row& r) {
    std::printf("%-26s %10llu", r.name.c_str(), (unsigned long long)r.bytes);
    for (double s : r.seconds) std::printf(" %10s", mbps(r.bytes, s).c_str());
    // korval beside the peers: the median of the runs' ratios.
    for (size_t i = 3; i < r.ratios.size(); i++) std::printf("  %8.2f", median(r.ratios[i]));
    std::printf("\n");
    // Shows each row as soon as its group is done, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    Args args = parseArgs(argc, argv, usage);
    std::vector<CorpusFile> files = loadCorpus(args.corpus);
    Bytes all = concatenate(files);
    output.resize(all.size());
    std::vector<Decoder> ds = decoders();
    std::printf("corpus %s: %zu files; median of %d runs; MB/s of output; korval's fast loop: %s\n",
                args.corpus.c_str(), files.size(), args.runs,
                unpack::fastLoopRuns(unpack::FastLoop::bmi2) ? "bmi2" : "generic");
#ifndef KORVAL_HAVE_ZLIB
    std::printf("(built without zlib: no inflate to compare with)\n");
#endif
#ifndef KORVAL_HAVE_LIBDEFLATE
    std::printf("(built without libdeflate: no inflate of it to compare with)\n");
#endif
    std::printf("\n");
    printHeader(ds);
    Row each;
    each.name = "all files, one by one";
    each.seconds.assign(ds.size(), 0);
    each.ratios.resize(ds.size());
    for (const Group& g : groupCorpus(files)) {
        std::vector<Packed> packed;
        for (const CorpusFile* f : g.files) packed.push_back(prepare(f->data));
        Row r = measure(g.name, packed, ds, args.runs);
        print(r);
        each.bytes += r.bytes;
        for (size_t i = 0; i < ds.size(); i++) each.seconds[i] += r.seconds[i];
    }
    // The sum of medians gives the ratio of the sums.
    for (size_t i = 3; i < ds.size(); i++) each.ratios[i] = {each.seconds[i] / each.seconds[0]};
    std::printf("\n");
    print(each);
    print(measure("all files as one input", {prepare(all)}, ds, args.runs));
    return 0;
}
