// The table of targets, and how the target of an archive's extractor is told.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "front/banner.h"
#include "pack/targets.h"
#include "pack_test_support.h"

namespace {

using namespace packtest;

void putLittle(Bytes& b, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; i++) b.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}

const std::string banner = front::bannerText;

// An ELF executable carrying `marker`, of the class and machine given, with
// the ARM header's flags.
Bytes elf(uint8_t elfClass, uint16_t machine, uint32_t flags = 0,
          const std::string& marker = banner) {
    Bytes b = elfStub(marker);
    b[4] = elfClass;
    putLittle(b, 18, machine, 2);
    putLittle(b, 36, flags, 4);
    return b;
}

// A DOS program carrying `marker` whose header points to a PE header at
// `pe` declaring `machine` and the optional header's `magic`.
Bytes windows(uint16_t machine, uint16_t magic, uint32_t pe = 0x80,
              const std::string& marker = banner) {
    Bytes b = mzStub("");
    b.resize(0x80 + 0x40, 0);
    putLittle(b, 0x3C, pe, 4);
    if (pe + 26 <= b.size()) {
        std::copy_n("PE\0\0", 4, b.begin() + pe);
        putLittle(b, pe + 4, machine, 2);
        putLittle(b, pe + 24, magic, 2);
    }
    b.insert(b.end(), marker.begin(), marker.end());
    return b;
}

struct StubCase {
    const char* what;
    Bytes stub;
    const char* target; // nullptr: none of ours
};

class TargetOfStub : public testing::TestWithParam<StubCase> {};

TEST_P(TargetOfStub, IsToldByTheHeadersOfAProgramWithTheBanner) {
    const pack::Target* t = pack::targetOfStub(GetParam().stub);
    if (GetParam().target == nullptr)
        EXPECT_EQ(t, nullptr) << t->name;
    else
        EXPECT_STREQ(t ? t->name : "none", GetParam().target);
}

const uint32_t armHardFloat = 0x05000400, armSoftFloat = 0x05000200;

INSTANTIATE_TEST_SUITE_P(
    Stubs, TargetOfStub,
    testing::Values(StubCase{"x86_64", elf(2, 62), "linux-x86_64"},
                    StubCase{"i386", elf(1, 3), "linux-i386"},
                    StubCase{"aarch64", elf(2, 183), "linux-aarch64"},
                    StubCase{"armhf", elf(1, 40, armHardFloat), "linux-armhf"},
                    StubCase{"arm_soft_float", elf(1, 40, armSoftFloat), nullptr},
                    StubCase{"riscv64", elf(2, 243), "linux-riscv64"},
                    StubCase{"riscv32", elf(1, 243), nullptr}, StubCase{"x32", elf(1, 62), nullptr},
                    StubCase{"another_elf_program", elf(2, 62, 0, "KORVAL SFX"), nullptr},
                    StubCase{"dos", mzStub(banner), "dos"},
                    StubCase{"another_dos_program", mzStub("an MZ program"), nullptr},
                    StubCase{"windows", windows(0x8664, 0x20B), "windows"},
                    StubCase{"windows_i386", windows(0x14C, 0x10B), "windows-i386"},
                    StubCase{"windows_arm64", windows(0xAA64, 0x20B), nullptr},
                    StubCase{"pe_header_past_the_end", windows(0x8664, 0x20B, 0x7FFFFFF0), "dos"},
                    StubCase{"another_windows_program", windows(0x8664, 0x20B, 0x80, "hello"),
                             nullptr},
                    StubCase{"text", text(banner), nullptr}),
    [](const testing::TestParamInfo<StubCase>& i) { return i.param.what; });

TEST(Targets, NamesAndFilesAreEachOnesOwn) {
    std::set<std::string> names, files;
    for (const pack::Target& t : pack::targets()) {
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        EXPECT_TRUE(files.insert(t.extractor).second) << t.extractor;
        EXPECT_EQ(pack::findTarget(t.name), &t);
        // What DOS runs is named NAME.EXE and holds DOS names.
        EXPECT_EQ(t.exeName, t.format != pack::ExecutableFormat::elf) << t.name;
        EXPECT_EQ(t.dosNames, t.exeName) << t.name;
    }
    EXPECT_EQ(pack::findTarget("custom"), nullptr);
    EXPECT_EQ(pack::findTarget("linux"), nullptr);
}

TEST(Targets, TheLinuxTargetOfEachProcessorUnameNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"x86_64", "linux-x86_64"},   {"i386", "linux-i386"},
        {"i686", "linux-i386"},       {"aarch64", "linux-aarch64"},
        {"armv7l", "linux-armhf"},    {"armv8l", "linux-armhf"},
        {"riscv64", "linux-riscv64"}, {"armv6l", nullptr},
        {"mips64", nullptr},          {"i786", nullptr},
        {"x86_64 ", nullptr},         {"", nullptr},
    };
    for (auto [machine, name] : cases) {
        const pack::Target* t = pack::linuxTarget(machine);
        EXPECT_STREQ(t ? t->name : nullptr, name) << machine;
    }
}

} // namespace
