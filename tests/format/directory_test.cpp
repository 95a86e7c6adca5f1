// The directory walk over real directory bytes, and the check that keeps
// every walk inside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/directory.h"
#include "support/test_name.h"

namespace {

using namespace format;

using Bytes = std::vector<uint8_t>;

// The example archive's header and directory: a root entry without files and
// DOCS\ holding A.TXT and README.TXT.
const Bytes exampleDirectory = {
    'X',  'Q',  'V',  'A',  0x00, 0x2E, 0x12, 0x34,             // header, dirSize 46
    0x00, 0x0C, 0x00, 0x00,                                     // root: next 12, no records
    0x00, 0x2E, 'D',  'O',  'C',  'S',  '\\', 0x00,             // DOCS\, next 46
    'A',  '.',  'T',  'X',  'T',  0x00, 0x00, 0x00, 0x07, 0xFE, // A.TXT at 2,046
    'R',  'E',  'A',  'D',  'M',  'E',  '.',  'T',  'X',  'T',  0x00, 0x00, 0x00, 0x08, 0x74, 0x00};

struct Walked {
    std::string entries; // dirName of each entry visited, ';' after each
    std::string records; // name@offset of each record read
};

// Walks like a pass does, reading the records of the entries `want` names.
Walked walk(const Bytes& bytes, const std::string& want) {
    static uint8_t buffer[65536];
    std::copy(bytes.begin(), bytes.end(), buffer);
    DirectoryView dir = {buffer};
    uint16_t dirSize = uint16_t(buffer[4] << 8 | buffer[5]);
    Walked w;
    for (uint16_t e = firstEntry; e != dirSize; e = nextEntry(dir, e)) {
        std::string name(reinterpret_cast<char*>(buffer + entryName(e)));
        w.entries += name + ";";
        if (want.find("<" + name + ">") == std::string::npos) continue;
        for (uint16_t r = firstRecord(dir, e); !recordsOver(dir, r);) {
            FileRecord rec = readRecord(dir, r);
            w.records += std::string(reinterpret_cast<char*>(buffer + rec.fileName)) + "@" +
                         std::to_string(rec.dataOffset) + " ";
            r = rec.next;
        }
    }
    return w;
}

bool wellFormed(const Bytes& bytes) {
    static uint8_t buffer[65536];
    std::fill(buffer, buffer + sizeof buffer, 0xEE);
    std::copy(bytes.begin(), bytes.end(), buffer);
    return directoryIsWellFormed({buffer}, uint16_t(bytes[4] << 8 | bytes[5]));
}

Bytes withDirSize(Bytes b, uint16_t size) {
    b[4] = uint8_t(size >> 8);
    b[5] = uint8_t(size);
    return b;
}

TEST(DirectoryWalk, ExampleDirectoryYieldsBothRecordsWithTheirOffsets) {
    Walked w = walk(exampleDirectory, "<><DOCS\\>");
    EXPECT_EQ(w.entries, ";DOCS\\;");
    EXPECT_EQ(w.records, "A.TXT@2046 README.TXT@2164 ");
    EXPECT_TRUE(wellFormed(exampleDirectory));
}

TEST(DirectoryWalk, UnwantedEntryIsSteppedOverThroughNextOffset) {
    // Garbage where DOCS\'s records stand: never read, since the walk follows nextOffset.
    Bytes b = exampleDirectory;
    for (size_t i = 20; i < 45; i++) b[i] = 0xFF;
    Walked w = walk(b, "<>");
    EXPECT_EQ(w.entries, ";DOCS\\;");
    EXPECT_EQ(w.records, "");
}

TEST(DirectoryWalk, DirSizeEightHasNoEntries) {
    Bytes b = {'X', 'Q', 'V', 'A', 0x00, 0x08, 0, 0};
    EXPECT_EQ(walk(b, "<>").entries, "");
    EXPECT_TRUE(wellFormed(b));
}

TEST(DirectoryWalk, NextEntryComesFromNextOffsetNotFromTheClosingZero) {
    // One byte of padding stands behind the root entry's closing zero.
    Bytes b = {'X',  'Q',  'V',  'A',  0x00, 0x18, 0, 0,                // dirSize 24
               0x00, 0x13, 0x00, 'A',  0x00, 0,    0, 0, 9, 0x00, 0xAA, // root, next 19
               0x00, 0x18, 'S',  0x00, 0x00};                           // S, next 24
    Walked w = walk(b, "<><S>");
    EXPECT_EQ(w.entries, ";S;");
    EXPECT_EQ(w.records, "A@9 ");
    EXPECT_TRUE(wellFormed(b));
}

struct Malformed {
    const char* what;
    Bytes bytes;
};

class DirectoryCheck : public testing::TestWithParam<Malformed> {};

TEST_P(DirectoryCheck, RefusesDirectoryThatAWalkWouldLeave) {
    EXPECT_FALSE(wellFormed(GetParam().bytes));
}

Bytes example() { return exampleDirectory; }
Bytes patched(size_t at, std::vector<uint8_t> with) {
    Bytes b = exampleDirectory;
    for (size_t i = 0; i < with.size(); i++) b[at + i] = with[i];
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryCheck,
    testing::Values(Malformed{"dirSize below 8", withDirSize(example(), 7)},
                    Malformed{"chain points backwards", patched(8, {0x00, 0x08})},
                    Malformed{"chain points past dirSize", patched(12, {0x00, 0x2F})},
                    Malformed{"chain misses dirSize", withDirSize(example(), 45)},
                    Malformed{"chain into the middle of an entry", patched(8, {0x00, 0x0D})},
                    Malformed{"no closing zero", patched(45, {'X'})},
                    Malformed{"record name runs over its dataOffset", patched(40, {'Z'})},
                    Malformed{"dataOffset cut by the entry's end", patched(12, {0x00, 0x2C})},
                    Malformed{"closing zero outside the entry", patched(8, {0x00, 0x0B})},
                    Malformed{"dirName without NUL", patched(12, {0x00, 0x13})}),
    [](const testing::TestParamInfo<Malformed>& i) { return testName(i.param.what); });

} // namespace
