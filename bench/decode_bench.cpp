// Decoding on the shared corpus: the extractor's decoder with both CRCs, in
// its own buffer sizes and in process, beside zlib's inflate of the same
// files, in MB/s of output, medians of timings.
#include <cstdio>
#include <cstring>

#include "bench_support.h"
#include "pack/encoder.h"
#include "unpack/unpack_memory.h"
#ifdef KORVAL_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using namespace bench;

const char usage[] = "usage: decode_bench [--runs N] [CORPUS]\n"
                     "Decodes every file of CORPUS (default: the shared corpus), packed by korval\n"
                     "-9, with the extractor's decoder and both CRCs, and the same files deflated\n"
                     "at level 9 with zlib's inflate; prints the median MB/s of output of N runs\n"
                     "(default 5).\n";

struct Packed {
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
        std::memcpy(output.data() + at, b, n);
        at += n;
        return true;
    };
    unpack::StreamResult d =
        unpack::unpackMemory(p.stream.data(), uint32_t(p.stream.size()), buffers, write);
    return d.end == unpack::goOn && at == p.original->size();
}

#ifdef KORVAL_HAVE_ZLIB
bool inflate(const Packed& p) {
    uLongf n = uLongf(output.size());
    return uncompress(output.data(), &n, p.deflated.data(), uLong(p.deflated.size())) == Z_OK &&
           n == p.original->size();
}
#endif

struct Row {
    std::string name;
    uint64_t bytes = 0;
    double korval = 0, zlib = 0;
};

Row measure(const std::string& name, const std::vector<Packed>& packed, int runs) {
    Row r;
    r.name = name;
    for (const Packed& p : packed) {
        r.bytes += p.original->size();
        // Checked once, outside the timings.
        if (!korvalDecode(p) || std::memcmp(output.data(), p.original->data(), p.original->size()))
            std::fprintf(stderr, "%s: korval decodes wrongly\n", name.c_str());
    }
    r.korval = medianSeconds(runs, [&] {
        for (const Packed& p : packed) korvalDecode(p);
    });
#ifdef KORVAL_HAVE_ZLIB
    r.zlib = medianSeconds(runs, [&] {
        for (const Packed& p : packed) inflate(p);
    });
#endif
    return r;
}

void print(const Row& r) {
#ifdef KORVAL_HAVE_ZLIB
    std::printf("%-28s %11llu  %9s  %9s  %6.2f\n", r.name.c_str(), (unsigned long long)r.bytes,
                mbps(r.bytes, r.korval).c_str(), mbps(r.bytes, r.zlib).c_str(), r.zlib / r.korval);
#else
    std::printf("%-28s %11llu  %9s\n", r.name.c_str(), (unsigned long long)r.bytes,
                mbps(r.bytes, r.korval).c_str());
#endif
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    Args args = parseArgs(argc, argv, usage);
    std::vector<CorpusFile> files = loadCorpus(args.corpus);
    Bytes all = concatenate(files);
    output.resize(all.size());
    std::printf("corpus %s: %zu files; median of %d runs; MB/s of output\n\n", args.corpus.c_str(),
                files.size(), args.runs);
#ifndef KORVAL_HAVE_ZLIB
    std::printf("(built without zlib: no inflate to compare with)\n");
#endif
    std::printf("%-28s %11s  %9s  %9s  %6s\n", "file", "bytes", "korval", "inflate", "ratio");
    Row each;
    each.name = "all files, one by one";
    for (const Group& g : groupCorpus(files)) {
        std::vector<Packed> packed;
        for (const CorpusFile* f : g.files) packed.push_back(prepare(f->data));
        Row r = measure(g.name, packed, args.runs);
        print(r);
        each.bytes += r.bytes;
        each.korval += r.korval;
        each.zlib += r.zlib;
    }
    std::printf("\n");
    print(each);
    print(measure("all files as one input", {prepare(all)}, args.runs));
    return 0;
}
