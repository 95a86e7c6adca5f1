// The file of each Windows extractor, as pestub lays it out: MOLV.EXE's
// program as the MS-DOS part, loaded by DOS exactly as from MOLV.EXE and not
// a byte of the PE part with it, then the PE headers and sections, which
// Windows maps as the linker laid them out.
#include <gtest/gtest.h>

#include "support/test_files.h"

namespace {

struct File {
    std::string b;
    uint32_t at(size_t pos, int width) const {
        uint32_t v = 0;
        for (int i = width - 1; i >= 0; i--) v = v << 8 | uint8_t(b.at(pos + size_t(i)));
        return v;
    }
    // Where DOS's load image begins and ends.
    uint32_t imageStart() const { return at(8, 2) * 16; }
    uint32_t imageEnd() const {
        uint32_t pages = at(4, 2), last = at(2, 2);
        return (last == 0 ? pages : pages - 1) * 512 + last;
    }
};

class PeStub : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam().empty() || !pathExists(GetParam())) GTEST_SKIP() << "not built";
        exe.b = readFile(GetParam());
        dos.b = readFile(MOLV_EXE_PATH);
    }
    File exe, dos;
};

TEST_P(PeStub, DosLoadsMolvExeAndNothingOfThePePart) {
    std::string image = exe.b.substr(exe.imageStart(), exe.imageEnd() - exe.imageStart());
    EXPECT_EQ(image, dos.b.substr(dos.imageStart(), dos.imageEnd() - dos.imageStart()));
    EXPECT_LE(exe.imageEnd(), exe.at(0x3C, 4)); // the PE header lies behind the image
    EXPECT_GE(exe.imageStart(), 0x40u);         // the header holds the field at 3Ch
    // Memory, start and stack as MOLV.EXE asks for them; no relocations.
    for (size_t field : {6, 10, 12, 14, 16, 20, 22}) EXPECT_EQ(exe.at(field, 2), dos.at(field, 2));
}

TEST_P(PeStub, ThePeHeadersAndSectionsLieWhereTheirFieldsSay) {
    uint32_t pe = exe.at(0x3C, 4);
    ASSERT_EQ(exe.b.substr(pe, 4), std::string("PE\0\0", 4));
    size_t opt = pe + 24, sections = opt + exe.at(pe + 20, 2);
    uint32_t headers = exe.at(opt + 60, 4), fileAlign = exe.at(opt + 36, 4);
    EXPECT_EQ(headers % fileAlign, 0u);
    uint16_t count = uint16_t(exe.at(pe + 6, 2));
    EXPECT_LE(sections + 40 * count, headers);
    for (uint16_t i = 0; i < count; i++) {
        size_t s = sections + 40 * size_t(i);
        uint32_t va = exe.at(s + 12, 4), raw = exe.at(s + 16, 4), from = exe.at(s + 20, 4);
        EXPECT_GE(va, headers) << "a section overlaps the headers in memory";
        if (raw != 0) {
            EXPECT_GE(from, headers);
        }
        EXPECT_LE(from + raw, exe.b.size());
    }
    EXPECT_LE(exe.b.size(), 32768u);
}

INSTANTIATE_TEST_SUITE_P(Builds, PeStub, testing::Values(WINDOWS_EXE_PATH, WINDOWS_I386_EXE_PATH),
                         [](const testing::TestParamInfo<std::string>& i) {
                             return i.index == 0 ? "x86_64" : "i386";
                         });

} // namespace
