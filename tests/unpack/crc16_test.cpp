#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "support/test_data.h"
#include "unpack/crc16.h"

namespace {

using namespace unpack;

TEST(Crc16, CheckValueOfTheCatalogue) {
    Crc16Table t;
    buildCrc16Table(t);
    static uint8_t buffer[65536];
    const char* check = "123456789";
    std::copy(check, check + 9, buffer + 100);
    EXPECT_EQ(crc16Update(t, 0, {buffer}, 100, 9), 0xBB3D);
    // Piece by piece gives the same value as all at once.
    uint16_t crc = crc16Update(t, 0, {buffer}, 100, 4);
    EXPECT_EQ(crc16Update(t, crc, {buffer}, 104, 5), 0xBB3D);
    EXPECT_EQ(crc16Update(t, 0, {buffer}, 100, 0), 0);
}

} // namespace

namespace {

// Whatever the length and position, every build gives the value of one byte
// at a time: lengths around each build's steps and tails, and pieces that
// end at the buffer's end.
TEST(Crc16, AnyPieceEqualsTheByteByByteValueOnEveryBuild) {
    Crc16Table t;
    buildCrc16Table(t);
    testdata::Bytes buffer = testdata::randomBytes(65536, 12345);
    struct Piece {
        uint16_t pos, count, crc;
    } pieces[] = {{0, 63, 0},    {1, 64, 0x1111},        {3, 65, 0xFFFF},
                  {7, 127, 0},   {0, 128, 0xBEEF},       {5, 1000, 1},
                  {0, 65535, 0}, {1, 65535 - 1, 0x8000}, {61440, 4096, 0x1234}};
    std::vector<Piece> all(std::begin(pieces), std::end(pieces));
    for (uint16_t count = 120; count <= 290; count++)
        all.push_back({uint16_t(count % 7), count, 0x5A5A});
    const CrcLoop loops[] = {CrcLoop::table, CrcLoop::clmul, CrcLoop::vpclmul};
    CrcLoop before = chosenCrcLoop();
    for (CrcLoop loop : loops) {
        if (!crcLoopRuns(loop)) continue;
        chooseCrcLoop(loop);
        for (const Piece& p : all) {
            uint16_t ref = p.crc;
            for (uint32_t i = 0; i < p.count; i++)
                ref = crc16Byte(t, ref, buffer[uint16_t(p.pos + i)]);
            EXPECT_EQ(crc16Update(t, p.crc, {buffer.data()}, p.pos, p.count), ref)
                << "build " << int(loop) << ": " << p.pos << "+" << p.count;
        }
    }
    chooseCrcLoop(before);
}

} // namespace
