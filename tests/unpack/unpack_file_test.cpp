// The unpack operation against the scripted DOS services: headers, stored
// and packed copies, refills and flushes, CRCs and every failure.
#include <gtest/gtest.h>

#include <random>

#include "dos/dos.h"
#include "support/scripted_dos.h"
#include "support/test_archive.h"
#include "support/test_data.h"
#include "support/test_stream.h"
#include "unpack/unpack_file.h"

using namespace dos;

namespace {

using namespace unpack;

using namespace testarchive;

using testdata::prose;
using testdata::randomBytes;

// Runs unpackFile on entries built in memory and checks its result, the bytes left in the output
// file and, where it matters, the sizes and number of the reads and writes. Each test shapes an
// entry, often by altering a Method2 before method2 serialises it, and hands it to unpack, which
// places it in the scripted DOS as an input file. The tests then read the outcome back through out
// and calls. Faults have to be set before unpack runs, which leaves them in place because only
// SetUp resets the script.
class Unpack : public testing::Test {
  protected:
    void SetUp() override {
        script::reset();
        work.inputBuffer = dosInputBuffer();
        work.outputWindow = dosOutputWindow();
    }
    // Unpacks `entry` (as stored at a dataOffset) into the file "OUT".
    UnpackResult unpack(const Bytes& entry, bool copyPacked = false) {
        script::dos().files["ARC"] = entry;
        uint8_t name[] = "ARC";
        static uint8_t names[65536];
        // Four bytes, so that the terminating zero is copied with the name.
        std::copy(name, name + 4, names);
        uint16_t in, out;
        EXPECT_TRUE(dosOpen({names}, 0, &in));
        EXPECT_TRUE(dosCreate(reinterpret_cast<const uint8_t*>("OUT"), 0, &out));
        // Cleared after the open and the create, so the lists that calls returns begin with the
        // first service unpackFile uses.
        script::dos().calls.clear();
        UnpackResult r = unpackFile(in, out, work, copyPacked);
        dosClose(out);
        return r;
    }
    // Refers to the file held by the script, so a later unpack in the same test changes what an
    // earlier reference shows.
    const Bytes& out() { return script::dos().files["OUT"]; }
    std::vector<std::string> calls(const char* kind) {
        std::vector<std::string> r;
        for (auto& c : script::dos().calls)
            if (c.rfind(kind, 0) == 0) r.push_back(c);
        return r;
    }
    UnpackWorkArea work;
};

// On failure value carries the status instead of a size; both sides are compared as signed 32-bit
// numbers.
void expectFailure(UnpackResult r, UnpackStatus s) {
    EXPECT_FALSE(r.success);
    EXPECT_EQ(int32_t(r.value), int32_t(s));
}

TEST_F(Unpack, StoredEntryIsCopiedWhateverCopyPackedSays) {
    for (bool copy : {false, true}) {
        UnpackResult r = unpack(stored(text("hello, world")), copy);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.value, 12u);
        EXPECT_EQ(out(), text("hello, world"));
    }
}

TEST_F(Unpack, EmptyStoredEntryReadsEightBytesAndWritesNothing) {
    UnpackResult r = unpack(stored({}));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(calls("read"), std::vector<std::string>{"read 8"});
    EXPECT_TRUE(calls("write").empty());
}

TEST_F(Unpack, ShortStoredDataKeepsTheFullPiecesWrittenBefore) {
    Bytes data = randomBytes(150000, 1);
    Bytes entry = stored(data);
    // Keeps the 8 header bytes and 130,000 of the 150,000 data bytes. Two pieces of 61,440 make
    // 122,880; the third needs 27,120 but finds 7,120, so its read fails and none of it is
    // written.
    entry.resize(8 + 130000);
    expectFailure(unpack(entry), readFailed);
    EXPECT_EQ(out(), Bytes(data.begin(), data.begin() + 2 * 61440));
}

struct BadHeader {
    const char* what;
    Bytes entry;
    UnpackStatus status;
};

Bytes withByte(Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}

class UnpackBadHeader : public Unpack, public testing::WithParamInterface<BadHeader> {};

TEST_P(UnpackBadHeader, FailsAndWritesNothing) {
    expectFailure(unpack(GetParam().entry), GetParam().status);
    EXPECT_TRUE(out().empty());
}

// The cut entries hold 5 of the first 8 header bytes, and 17 of the 18 that a method-2 header
// takes. In the others one byte is changed and nothing is missing, so the refusal comes from the
// signature or from the method number in byte 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackBadHeader,
    testing::Values(BadHeader{"HeaderCutShort", {'X', 'Q', 'V', 0, 0}, readFailed},
                    BadHeader{"Method2HeaderCutShort", cut(packed(text("abc")), 17), readFailed},
                    BadHeader{"WrongSignature", withByte(stored(text("abc")), 1, 'W'), notPacked},
                    BadHeader{"Method1", withByte(stored(text("abc")), 3, 1), notPacked},
                    BadHeader{"Method3", withByte(packed(text("abc")), 3, 3), notPacked}),
    [](const auto& i) { return std::string(i.param.what); });

TEST_F(Unpack, PackedCopyIsHeaderAndStreamEvenWhenDamaged) {
    Method2 m;
    m.data = prose(5000, 3);
    m.stream = teststream::encode(m.data);
    // The damage and the wrong CRC below would fail a decoding run; success here shows that a
    // packed copy neither decodes nor compares.
    m.stream[m.stream.size() / 2] ^= 0x55;
    m.packedCrc = 0x1234;
    m.chunkCount = 7;
    Bytes entry = method2(m);
    entry[16] = 0xAB; // the unnamed byte travels too
    UnpackResult r = unpack(entry, true);
    EXPECT_TRUE(r.success);
    // The value is the unpacked size, not the larger or smaller number of bytes copied.
    EXPECT_EQ(r.value, 5000u);
    EXPECT_EQ(out(), entry);
}

TEST_F(Unpack, PackedCopyWithShortStreamFailsRead) {
    Bytes entry = packed(prose(5000, 3));
    entry.pop_back();
    expectFailure(unpack(entry, true), readFailed);
}

struct CrcCase {
    const char* what;
    bool packedWrong, unpackedWrong;
    int status; // 1 for success
};

class UnpackCrc : public Unpack, public testing::WithParamInterface<CrcCase> {};

TEST_P(UnpackCrc, ComparesAfterTheWholeOutputIsWritten) {
    Method2 m;
    m.data = prose(100000, 5);
    m.stream = teststream::encode(m.data);
    // Flipping one bit guarantees a value that differs from the real CRC. Left unset, the field
    // gets the matching one from method2, as BothRight relies on.
    if (GetParam().packedWrong) m.packedCrc = crc16(m.stream) ^ 1;
    if (GetParam().unpackedWrong) m.unpackedCrc = crc16(m.data) ^ 1;
    UnpackResult r = unpack(method2(m));
    if (GetParam().status == 1)
        EXPECT_TRUE(r.success);
    else
        expectFailure(r, UnpackStatus(GetParam().status));
    // Holds for the failing cases too: a CRC mismatch is reported but does not take back the
    // output.
    EXPECT_EQ(out(), m.data);
}

// BothWrong expects packedCrcBad, which fixes the order: the packed CRC is judged before the
// unpacked one.
INSTANTIATE_TEST_SUITE_P(Cases, UnpackCrc,
                         testing::Values(CrcCase{"BothRight", false, false, 1},
                                         CrcCase{"BothWrong", true, true, packedCrcBad},
                                         CrcCase{"OnlyPackedWrong", true, false, packedCrcBad},
                                         CrcCase{"OnlyUnpackedWrong", false, true, unpackedCrcBad}),
                         [](const auto& i) { return std::string(i.param.what); });

TEST_F(Unpack, WrongUnpackedSizeStillSucceedsWithTheHeadersValue) {
    Method2 m;
    m.data = prose(3000, 9);
    m.stream = teststream::encode(m.data);
    // The stream itself ends the decoding, so all 3,000 bytes come out although the header says
    // 77.
    m.unpackedSize = 77;
    UnpackResult r = unpack(method2(m));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.value, 77u);
    EXPECT_EQ(out(), m.data);
}

TEST_F(Unpack, StreamWithoutBytesGivesAnEmptyFile) {
    Method2 m;
    m.stream = {0x3C, 0x00};
    UnpackResult r = unpack(method2(m));
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(out().empty());
}

TEST_F(Unpack, LongStreamIsReadAsOnePieceAndOneRefill) {
    Method2 m;
    // Literal bytes so that the stream is 70,000 bytes long.
    for (size_t n = 68900; m.stream.size() != 70000 && n > 68800; n--) {
        m.data = randomBytes(n, 4);
        m.stream = teststream::encodeLiterals(m.data);
    }
    // The search can also end without a hit, when n gets down to 68,800; the read sizes expected
    // below hold only for exactly 70,000 = 61,440 + 8,560.
    ASSERT_EQ(m.stream.size(), 70000u);
    UnpackResult r = unpack(method2(m));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(out(), m.data);
    std::vector<std::string> expect = {"read 8", "read 10", "read 61440", "read 8560"};
    EXPECT_EQ(calls("read"), expect);
}

TEST_F(Unpack, FileIsWrittenAtChunkEndsPastTheFlushMarkAndAtTheEnd) {
    Method2 m;
    m.data = prose(100000, 8);
    m.stream = teststream::encode(m.data, 12288);
    UnpackResult r = unpack(method2(m));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(out(), m.data);
    // Chunk ends at 12,288 * k: the window passes 49,152 at k = 4 (flush of
    // 16,384, back to 32,768), then at 32,768 + 12,288 * 2 = 57,344 again.
    std::vector<std::string> expect = {"write 16384", "write 24576", "write 24576",
                                       "write " + std::to_string(100000 - 16384 - 2 * 24576)};
    // The last write is 34,464 bytes: the 32,768 kept after the flush at k = 8, plus the 1,696
    // bytes of the final short chunk.
    EXPECT_EQ(calls("write"), expect);
}

TEST_F(Unpack, FullChunkFromTheHighestStartFlushes32767Bytes) {
    Method2 m;
    m.data = prose(49151 + 16384 + 100, 12);
    teststream::Writer w;
    // Chunks of 16,384, 16,384 and 16,383 bytes leave writePos at 49,151;
    // the next chunk of 16,384 ends at 65,535.
    size_t at = 0;
    for (size_t len : {16384u, 16384u, 16383u, 16384u, 100u}) {
        for (size_t i = 0; i < len; i++) w.literal(m.data[at + i]);
        at += len;
        // The argument is true while more chunks follow and false for the last one, which ends the
        // stream.
        w.chunkEnd(at < m.data.size());
    }
    m.stream = w.bytes();
    UnpackResult r = unpack(method2(m));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(out(), m.data);
    // 49,151 is one short of the flush mark, so nothing is written there. At 65,535 the flush
    // writes all but 32,768 bytes, and those plus the final 100 make 32,868.
    std::vector<std::string> expect = {"write 32767", "write 32868"};
    EXPECT_EQ(calls("write"), expect);
}

TEST_F(Unpack, WriteComingShortInsideAFlushStopsDecoding) {
    Method2 m;
    m.data = prose(100000, 8);
    m.stream = teststream::encode(m.data, 12288);
    // The first write takes only 1,000 bytes without reporting an error, so the short count alone
    // has to be noticed.
    script::dos().writeFault = {1, false, 1000};
    expectFailure(unpack(method2(m)), writeFailed);
    EXPECT_EQ(calls("write").size(), 1u);
    EXPECT_EQ(out().size(), 1000u);
}

TEST_F(Unpack, ReadFailingInARefillStopsDecoding) {
    Method2 m;
    m.data = randomBytes(68900, 4);
    m.stream = teststream::encodeLiterals(m.data);
    // Reads 1 and 2 fetch the header and read 3 the first 61,440 stream bytes, so the fourth is
    // the refill.
    script::dos().readFault = {4, true, 0};
    expectFailure(unpack(method2(m)), readFailed);
    EXPECT_TRUE(calls("write").empty());
}

TEST_F(Unpack, StreamCutShortIsDamagedData) {
    Method2 m;
    m.data = prose(3000, 9);
    m.stream = teststream::encode(m.data);
    // Cut before method2 builds the header, so the packed size and CRC match the shortened stream
    // and the failure comes from the decoder running out of bytes.
    m.stream.resize(m.stream.size() - 3);
    expectFailure(unpack(method2(m)), packedCrcBad);
}

TEST_F(Unpack, StreamRunningPastItsPackedSizeIsDamagedData) {
    // packedSize 0: the decoder has no byte at all.
    Method2 m;
    m.data = prose(3000, 9);
    // Built while the stream is still empty, which makes the packed size 0; the real stream is
    // appended afterwards and lies in the file beyond the declared size.
    Bytes entry = method2(m);
    Bytes stream = teststream::encode(m.data);
    entry.insert(entry.end(), stream.begin(), stream.end());
    expectFailure(unpack(entry), packedCrcBad);
    EXPECT_TRUE(out().empty());
}

} // namespace
