// The packer's fast CRC gives what the extractor's byte-by-byte CRC gives.
#include <gtest/gtest.h>

#include "pack/crc.h"
#include "pack_test_support.h"
#include "support/test_archive.h"

namespace {

TEST(Crc, AgreesWithTheExtractorsAtEveryLengthAndStart) {
    packtest::Bytes b = packtest::randomBytes(100, 9);
    for (size_t from = 0; from < 9; from++)
        for (size_t n = 0; from + n <= b.size(); n++)
            ASSERT_EQ(pack::crc16(0, b.data() + from, n),
                      testarchive::crc16(
                          packtest::Bytes(b.begin() + long(from), b.begin() + long(from + n))))
                << from << " " << n;
    EXPECT_EQ(pack::crc16(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xBB3D);
}

TEST(Crc, ContinuesFromAnEarlierValue) {
    packtest::Bytes b = packtest::randomBytes(1000, 10);
    uint16_t part = pack::crc16(0, b.data(), 333);
    EXPECT_EQ(pack::crc16(part, b.data() + 333, 667), pack::crc16(0, b.data(), 1000));
}

} // namespace
