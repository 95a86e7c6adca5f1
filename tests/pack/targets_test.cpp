// The table of targets, and how the target of an archive's extractor is told.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "front/banner.h"
#include "pack/targets.h"
#include "pack_test_support.h"

namespace {

using namespace packtest;

const std::string banner = front::bannerText;

// The name must be in the table, as findTarget's result is dereferenced unchecked. Passing another
// marker keeps the headers and takes away only the banner.
Bytes forTarget(const char* name, const std::string& marker = banner) {
    return programFor(*pack::findTarget(name), marker);
}

// Overwrites one header field of `width` bytes, lowest byte first, in a copy of the program.
Bytes with(Bytes b, size_t at, uint32_t v, int width) {
    putLittle(b, at, v, width);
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
    // A missing target is tested as a pointer, apart from the names; the message reads t->name
    // only when the check fails, which is when t is not null.
    if (GetParam().target == nullptr)
        EXPECT_EQ(t, nullptr) << t->name;
    else
        EXPECT_STREQ(t ? t->name : "none", GetParam().target);
}

// Most nullptr cases spoil one thing in a program that is otherwise recognised. Byte 4 set to 1
// makes the ELF class 32-bit while the machine stays, and offset 36 holds the flags of a 32-bit
// ELF header. The field at 0x3C points to the PE header; with that at 0x80, the machine follows
// the 4-byte signature at 0x84. A pointer past the end leaves a plain MZ program, hence "dos" and
// not nullptr. The 1 MiB of zeros shows that size counts even where headers and banner match.
INSTANTIATE_TEST_SUITE_P(
    Stubs, TargetOfStub,
    testing::Values(
        StubCase{"x86_64", forTarget("linux-x86_64"), "linux-x86_64"},
        StubCase{"i386", forTarget("linux-i386"), "linux-i386"},
        StubCase{"aarch64", forTarget("linux-aarch64"), "linux-aarch64"},
        StubCase{"armhf", forTarget("linux-armhf"), "linux-armhf"},
        StubCase{"arm_soft_float", with(forTarget("linux-armhf"), 36, 0x05000200, 4), nullptr},
        StubCase{"riscv64", forTarget("linux-riscv64"), "linux-riscv64"},
        StubCase{"riscv32", with(forTarget("linux-riscv64"), 4, 1, 1), nullptr},
        StubCase{"x32", with(forTarget("linux-x86_64"), 4, 1, 1), nullptr},
        StubCase{"another_elf_program", forTarget("linux-x86_64", "KORVAL SFX"), nullptr},
        StubCase{"dos", forTarget("dos"), "dos"},
        StubCase{"another_dos_program", forTarget("dos", "an MZ program"), nullptr},
        StubCase{"windows", forTarget("windows"), "windows"},
        StubCase{"windows_i386", forTarget("windows-i386"), "windows-i386"},
        StubCase{"windows_arm64", with(forTarget("windows"), 0x84, 0xAA64, 2), nullptr},
        StubCase{"pe_header_past_the_end", with(forTarget("windows"), 0x3C, 0x7FFFFFF0, 4), "dos"},
        StubCase{"another_windows_program", forTarget("windows", "hello"), nullptr},
        StubCase{"larger_than_any_of_ours",
                 forTarget("linux-x86_64", banner + std::string(1 << 20, 0)), nullptr},
        StubCase{"text", text(banner), nullptr}),
    [](const testing::TestParamInfo<StubCase>& i) { return i.param.what; });

TEST(Targets, NamesAndFilesAreEachOnesOwn) {
    std::set<std::string> names, files;
    for (const pack::Target& t : pack::targets()) {
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        EXPECT_TRUE(files.insert(t.extractor).second) << t.extractor;
        // The pointer must be to the table's own entry, not to a copy; the next test tells targets
        // apart by address.
        EXPECT_EQ(pack::findTarget(t.name), &t);
        // What DOS runs is named NAME.EXE and holds DOS names.
        EXPECT_EQ(t.exeName, t.format != pack::ExecutableFormat::elf) << t.name;
        EXPECT_EQ(t.dosNames, t.exeName) << t.name;
    }
    EXPECT_EQ(pack::findTarget("custom"), nullptr);
    EXPECT_EQ(pack::findTarget("linux"), nullptr);
}

// What --target checks of a stub given with it: each target's programs are
// its own, and a Windows program is a DOS one too.
TEST(Targets, AProgramIsForTheTargetItsHeadersName) {
    for (const pack::Target& program : pack::targets())
        for (const pack::Target& target : pack::targets()) {
            // This holds one way only: a PE file starts with an MZ header, so "windows" passes as
            // "dos", but "dos" does not pass as "windows", nor "windows-i386" as "windows". The
            // marker "any" is not the banner, so the headers alone decide here.
            const bool dosRunsIt = target.format == pack::ExecutableFormat::mz &&
                                   program.format == pack::ExecutableFormat::pe;
            EXPECT_EQ(pack::isProgramFor(target, programFor(program, "any")),
                      &program == &target || dosRunsIt)
                << program.name << " as " << target.name;
        }
    // The two signature bytes without the rest of a header are not enough.
    EXPECT_FALSE(pack::isProgramFor(*pack::findTarget("dos"), text("MZ")));
}

// Names must match exactly: "i686" is known but "i786" is not, and a trailing space is enough to
// be refused.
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
        // EXPECT_STREQ takes two null pointers as equal and a null as different from every string,
        // so unknown machines need no branch of their own.
        EXPECT_STREQ(t ? t->name : nullptr, name) << machine;
    }
}

} // namespace
