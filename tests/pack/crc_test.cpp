// The packer's CRC over memory of any length gives what one byte at a time
// by the extractor's table gives.
#include <gtest/gtest.h>

#include "pack/crc.h"
#include "pack_test_support.h"
#include "unpack/crc16.h"

namespace {

using namespace unpack;

uint16_t byteByByte(const uint8_t* b, size_t n, uint16_t crc = 0) {
    Crc16Table t;
    buildCrc16Table(t);
    for (size_t i = 0; i < n; i++) crc = crc16Byte(t, crc, b[i]);
    return crc;
}

TEST(Crc, AgreesWithTheExtractorsAtEveryLengthAndStart) {
    packtest::Bytes b = packtest::randomBytes(100, 9);
    for (size_t from = 0; from < 9; from++)
        for (size_t n = 0; from + n <= b.size(); n++)
            ASSERT_EQ(pack::crc16(0, b.data() + from, n), byteByByte(b.data() + from, n))
                << from << " " << n;
    EXPECT_EQ(pack::crc16(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xBB3D);
}

TEST(Crc, ContinuesFromAnEarlierValue) {
    packtest::Bytes b = packtest::randomBytes(1000, 10);
    uint16_t part = pack::crc16(0, b.data(), 333);
    EXPECT_EQ(pack::crc16(part, b.data() + 333, 667), pack::crc16(0, b.data(), 1000));
}

// Beyond the 16-bit counts of the extractor's routine.
TEST(Crc, LongerThan64KiB) {
    packtest::Bytes b = packtest::randomBytes(200001, 11);
    EXPECT_EQ(pack::crc16(0x1234, b.data(), b.size()), byteByByte(b.data(), b.size(), 0x1234));
}

} // namespace
