// Writes the seeds too large to keep in the repository (entries and whole
// programs long enough that the input buffer is refilled and the window
// flushed, which the small seeds never reach), and archives whose layout is
// clearer built here than kept as bytes. Run at build time; the same bytes
// every time.
//   make_seeds DIR    writes DIR/unpack/..., DIR/extract/..., DIR/archive/...
//                     and DIR/roundtrip/...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "format/buffer_policy.h"
#include "front/banner.h"
#include "pack/pack_test_support.h"
#include "support/test_archive.h"
#include "support/test_stream.h"

namespace {

using namespace testarchive;
using packtest::concat;
using packtest::prose;
using packtest::randomBytes;

// The bytes in front of the entry or program that choose faults: a read and
// a write fault of three bytes each (fuzz/scripted_faults.h).
Bytes faults(uint8_t readCall, uint16_t readMoves, uint8_t writeCall, uint16_t writeMoves) {
    return {readCall,  uint8_t(readMoves >> 8),  uint8_t(readMoves),
            writeCall, uint8_t(writeMoves >> 8), uint8_t(writeMoves)};
}
const uint16_t fails = 0xFFFF;

void put(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + (dir / name).string());
}

// The program with the data offset of the record `name` set to that of
// `like`: two records that share one entry.
Bytes sharing(Bytes program, const std::string& name, const std::string& like) {
    auto offsetAt = [&](const std::string& n) {
        std::string key = n + '\0';
        auto at = std::search(program.begin(), program.end(), key.begin(), key.end());
        if (at == program.end()) throw std::runtime_error("no record " + n);
        return size_t(at - program.begin()) + key.size();
    };
    size_t to = offsetAt(name), from = offsetAt(like);
    std::copy_n(program.begin() + std::ptrdiff_t(from), 4, program.begin() + std::ptrdiff_t(to));
    return program;
}

// The command-tail bytes of fuzz_extract: a length byte, then the text.
Bytes tail(const std::string& text) {
    return concat({{uint8_t(text.size())}, Bytes(text.begin(), text.end())});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Incompressible bytes give a stream longer than the input buffer, which
    // is refilled; text in smaller chunks passes the flush mark several times.
    const Bytes refilled = packed(randomBytes(100000, 1), int(format::maxChunkOutput));
    const Bytes flushed = packed(prose(200000, 2), 12288);
    const Bytes stored150k = stored(randomBytes(150000, 3));

    const std::filesystem::path unpack = dir / "unpack";
    const Bytes plain = concat({{0}, faults(0, 0, 0, 0)});
    put(unpack, "packed_refilled", concat({plain, refilled}));
    put(unpack, "packed_flushed", concat({plain, flushed}));
    put(unpack, "stored_in_pieces", concat({plain, stored150k}));
    put(unpack, "refill_fails", concat({{0}, faults(4, fails, 0, 0), refilled}));
    put(unpack, "flush_comes_short", concat({{0}, faults(0, 0, 2, 1000), flushed}));
    put(unpack, "copy_comes_short", concat({{1}, faults(3, 5, 0, 0), refilled}));

    const std::filesystem::path extract = dir / "extract";
    const Bytes program =
        archive(Bytes(600, 0x90), {{"", {{"STORED.BIN", stored150k}, {"EMPTY", stored({})}}},
                                   {"SUB\\", {{"RANDOM.BIN", refilled}, {"TEXT.TXT", flushed}}}});
    put(extract, "multi_file", concat({faults(0, 0, 0, 0), tail("OUT -r"), program}));
    put(extract, "multi_file_write_fails", concat({faults(0, 0, 5, fails), tail("OUT"), program}));
    put(extract, "multi_file_copied_stop_on_error",
        concat({faults(7, 100, 0, 0), tail("OUT SUB\\*.* -c -e"), program}));
    // An output path too long to open, reported from its parts, beside one
    // that fits, each on one line or by its name alone.
    const Bytes longPaths = archive({}, {{"", {{"SHORT.TXT", stored(text("fits"))}}},
                                         {"FIRST_PART\\SECOND_PART\\THIRD_PART\\FOURTH_PART\\",
                                          {{"LONGNAME.TXT", stored(text("too long"))}}}});
    const std::string far = "DESTINATION_FAR_DOWN_A_LONG_PATH";
    put(extract, "long_path_one_line", concat({faults(0, 0, 0, 0), tail(far + " -l"), longPaths}));
    put(extract, "long_path_names_only",
        concat({faults(0, 0, 0, 0), tail(far + " -n -l"), longPaths}));

    // korval's reading beside the extractor's: several kinds of files, two
    // records of one entry, and names that would reach a terminal raw.
    const std::filesystem::path reading = dir / "archive";
    put(reading, "multi_file", program);
    const Bytes small = archive(
        Bytes(50, 0x90), {{"", {{"A.TXT", packed(prose(2000, 7))}, {"B.TXT", stored(text("b"))}}},
                          {"SUB\\", {{"C.TXT", stored(text("c"))}}}});
    put(reading, "records_sharing_an_entry", sharing(small, "B.TXT", "A.TXT"));
    // The extractor of each target in front, as korval l names them.
    for (const pack::Target& t : pack::targets()) {
        Bytes stub = packtest::programFor(t, front::bannerText);
        stub.resize(stub.size() + 8, 0x90);
        put(reading, std::string("behind_") + t.name,
            archive(stub, {{"", {{"A.TXT", stored(text("a"))}}}}));
    }
    put(reading, "names_with_escapes",
        archive({}, {{"\x1b[31m\\",
                      {{"\x07"
                        "BELL",
                        stored(text("x"))},
                       {"OK", stored({})}}}}));

    // Several chunks of the largest size, and segments parsed on threads.
    const std::filesystem::path roundtrip = dir / "roundtrip";
    put(roundtrip, "prose_level9_three_chunks", concat({{8, 0x3F, 0xFF, 0}, prose(40000, 5)}));
    put(roundtrip, "random_level4_chunk512_three_threads",
        concat({{3, 0x01, 0xFF, 2}, randomBytes(30000, 6)}));
    return 0;
}
