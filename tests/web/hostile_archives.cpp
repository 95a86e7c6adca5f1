// Writes the damaged and hostile archives that the page's tests open, each
// behind STUB:   hostile_archives OUT_DIR STUB
#include <algorithm>
#include <cstdio>
#include <string>

#include "support/test_archive.h"
#include "support/test_files.h"

using namespace testarchive;

namespace {

void save(const std::string& path, const Bytes& b) { writeFile(path, str(b)); }

// Points the record of `name` at the entry of `to`, the directory's CRC
// kept right.
void shareEntry(Bytes& archive, size_t header, const std::string& name, const std::string& to) {
    auto recordOf = [&](const std::string& n) {
        std::string key = n + '\0';
        return size_t(std::search(archive.begin(), archive.end(), key.begin(), key.end()) -
                      archive.begin()) +
               key.size();
    };
    std::copy_n(archive.begin() + std::ptrdiff_t(recordOf(to)), 4,
                archive.begin() + std::ptrdiff_t(recordOf(name)));
    size_t dirSize = size_t(archive[header + 4] << 8 | archive[header + 5]);
    uint16_t crc = crc16(Bytes(archive.begin() + std::ptrdiff_t(header + 8),
                               archive.begin() + std::ptrdiff_t(header + dirSize)));
    archive[header + 6] = uint8_t(crc >> 8);
    archive[header + 7] = uint8_t(crc);
}

Bytes noise(size_t size, uint32_t seed) {
    Bytes b(size);
    for (auto& c : b) c = uint8_t((seed = seed * 1664525 + 1013904223) >> 24);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hostile_archives OUT_DIR STUB\n");
        return 2;
    }
    const std::string out = argv[1];
    const Bytes stub = readBytes(argv[2]);
    const Bytes good = stored(text("good\r\n"));

    // Names that lead out of the destination, beside a good file.
    save(out + "/traversal.sfx",
         archive(stub, {{"", {{"..|UP.TXT", stored(text("up"))}, {"GOOD.TXT", good}}},
                        {"..\\", {{"PARENT.TXT", stored(text("parent"))}}},
                        {"SUB\\..\\", {{"BACK.TXT", stored(text("back"))}}},
                        {"C:\\", {{"DRIVE.TXT", stored(text("drive"))}}}}));

    // The first entry's link points far past the directory's end.
    Bytes malformed = archive(stub, {{"", {{"GOOD.TXT", good}}}, {"SUB\\", {{"B.TXT", good}}}});
    malformed[stub.size() + 8] = 0xFF;
    malformed[stub.size() + 9] = 0xF0;
    save(out + "/malformed.sfx", malformed);

    // The last file claims more bytes than the archive holds.
    Bytes last = stored(noise(3000, 9));
    last[6] = 0x7F;
    save(out + "/cut-short.sfx", archive(stub, {{"", {{"FIRST.TXT", good}, {"LAST.BIN", last}}}}));

    // A method-2 file whose stream is noise, with CRCs that match it.
    Method2 m;
    m.stream = noise(5000, 3);
    m.data = text("what the header claims");
    save(out + "/garbage.sfx",
         archive(stub, {{"", {{"GOOD.TXT", good}, {"NOISE.BIN", method2(m)}}}}));

    // Names with bytes outside printable ASCII, which korval l shows escaped.
    save(out + "/unprintable.sfx",
         archive(stub, {{"", {{"CAF\x82.TXT", good}, {"A\x7F\x01.TXT", good}}}}));

    // Three records, one entry: each file tests good, the archive does not.
    Bytes shared = archive(
        stub, {{"", {{"A.TXT", packed(Bytes(100000, 'a'))}, {"B.TXT", good}, {"C.TXT", good}}}});
    shareEntry(shared, stub.size(), "B.TXT", "A.TXT");
    shareEntry(shared, stub.size(), "C.TXT", "A.TXT");
    save(out + "/shared.sfx", shared);
    return 0;
}
