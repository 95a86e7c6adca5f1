// Which programs korval puts in front of an archive: only those that can run
// a self-extracting file without loading the archive as part of themselves.
#include <gtest/gtest.h>

#include "pack/stub.h"
#include "pack_test_support.h"

namespace {

using namespace packtest;

// Works on a copy, so each case starts from an unchanged stub; at() throws if the offset lies
// outside it.
Bytes with(Bytes b, size_t at, uint8_t value) {
    b.at(at) = value;
    return b;
}

// A shared object without an entry point.
Bytes sharedLibrary() {
    // Type 3 alone does not make a library: a position-independent program has it too and is
    // taken. The entry address, bytes 24 to 31 of a 64-bit ELF header, is zeroed to tell them
    // apart.
    Bytes b = with(elfStub("libmolv.so"), 16, 3);
    std::fill(b.begin() + 24, b.begin() + 32, 0);
    return b;
}

struct StubCase {
    const char* what;
    Bytes stub;
    pack::ProblemCode problem; // none when it is taken
};

class StubRule : public testing::TestWithParam<StubCase> {};

TEST_P(StubRule, TakesOnlyProgramsThatLeaveTheArchiveUnloaded) {
    const pack::Problem p = pack::stubProblem(GetParam().stub);
    EXPECT_EQ(p.code, GetParam().problem) << describe(p);
}

using Code = pack::ProblemCode;
// In an ELF file byte 4 is the class, where 7 is neither 32-bit nor 64-bit, and byte 16 the type,
// 1 for an object file. With the program header right behind the 64-byte ELF header, byte 97 is
// the second byte of the segment's file size, so a 1 there claims at least 256 bytes. In an MZ
// header byte 4 begins the page count.
INSTANTIATE_TEST_SUITE_P(
    Stubs, StubRule,
    testing::Values(
        StubCase{"text", text("#!/bin/sh\necho not a program\n"), Code::notAProgram},
        StubCase{"empty", {}, Code::stubEmpty}, StubCase{"mz", mzStub("a DOS stub"), Code::none},
        StubCase{"mz_image_covers_the_archive", mzStub("a DOS stub", 600), Code::mzImageBeyondStub},
        StubCase{"mz_image_one_byte_long", mzStub("a DOS stub", 43), Code::mzImageBeyondStub},
        StubCase{"mz_without_pages", with(mzStub("x"), 4, 0), Code::mzNoLoadImage},
        StubCase{"mz_cut_short", text("MZ a stub"), Code::mzTooShort},
        StubCase{"elf", elfStub("molv"), Code::none},
        StubCase{"position_independent_elf", with(elfStub("molv"), 16, 3), Code::none},
        StubCase{"elf_object_file", with(elfStub("molv"), 16, 1), Code::elfNotExecutable},
        StubCase{"elf_shared_library", sharedLibrary(), Code::elfNotExecutable},
        StubCase{"elf_segment_past_its_end", with(elfStub("molv"), 97, 1),
                 Code::elfSegmentBeyondStub},
        StubCase{"elf_cut_short", cut(elfStub("molv"), 80), Code::elfNoProgramHeaders},
        StubCase{"elf_of_unknown_class", with(elfStub("molv"), 4, 7), Code::elfDamaged},
        StubCase{"stub_with_an_archive", emptyArchive("molv"), Code::stubCarriesArchive}),
    [](const testing::TestParamInfo<StubCase>& i) { return i.param.what; });

TEST(StubKind, AnMzProgramIsTheDosExtractor) {
    EXPECT_TRUE(pack::isDosStub(mzStub("x")));
    EXPECT_FALSE(pack::isDosStub(elfStub("x")));
}

} // namespace
