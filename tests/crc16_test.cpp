#include <gtest/gtest.h>

#include "unpack/crc16.h"

namespace {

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
