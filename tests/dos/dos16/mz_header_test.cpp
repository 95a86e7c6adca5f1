// The MZ header of MOLV.EXE: only the program's bytes are the load image, so
// an appended archive stays on disk, and the memory asked for beyond the
// image holds the stack and the three 64 KiB buffers.
#include <gtest/gtest.h>

#include "support/run_process.h"
#include "support/test_files.h"

namespace {

struct Header {
    uint32_t fileSize, loadImage, minAlloc, maxAlloc, relocations, headerParagraphs;
    uint32_t ss, sp, cs, ip;
};

Header readHeader() {
    std::string f = readFile(MOLV_EXE_PATH);
    auto w = [&](size_t at) { return uint32_t(uint8_t(f.at(at)) | uint8_t(f.at(at + 1)) << 8); };
    EXPECT_EQ(f.substr(0, 2), "MZ");
    uint32_t pages = w(4), lastPage = w(2);
    return {uint32_t(f.size()),
            (lastPage == 0 ? pages : pages - 1) * 512 + lastPage,
            w(10),
            w(12),
            w(6),
            w(8),
            w(14),
            w(16),
            w(22),
            w(20)};
}

TEST(MolvExeHeader, DeclaresTheWholeFileAndNothingMoreAsLoadImage) {
    Header h = readHeader();
    EXPECT_EQ(h.loadImage, h.fileSize);
    EXPECT_EQ(h.relocations, 0u);
    EXPECT_EQ(h.headerParagraphs, 2u);
}

TEST(MolvExeHeader, StartsLikeAComFileInThePrefixSegment) {
    Header h = readHeader();
    EXPECT_EQ(h.cs, 0xFFF0u);
    EXPECT_EQ(h.ss, 0xFFF0u);
    EXPECT_EQ(h.ip, 0x100u);
    EXPECT_EQ(h.sp % 2, 0u);
    EXPECT_GT(h.sp, 0x100 + h.fileSize - 32); // the stack lies behind code and data
}

TEST(MolvExeHeader, AsksForTheStackAndTheThreeBuffersBeyondTheImage) {
    Header h = readHeader();
    uint32_t image = h.fileSize - 32;
    uint32_t imageEnd = 0x100 + (image + 15) / 16 * 16;
    // From the end of the image: up to the stack top, then three 64 KiB buffers.
    EXPECT_GE(h.minAlloc * 16, h.sp - imageEnd + 3 * 65536);
    EXPECT_LE(h.minAlloc, 0x3000u + 0x100); // no more than a few KiB besides them
    EXPECT_EQ(h.maxAlloc, h.minAlloc);
}

} // namespace
