// Which programs korval puts in front of an archive: only those that can run
// a self-extracting file without loading the archive as part of themselves.
#include <gtest/gtest.h>

#include "pack/stub.h"
#include "pack_test_support.h"

namespace {

using namespace packtest;

// Works on its own copy of the bytes, so a case changes one field of an otherwise good stub. at()
// throws when the offset lies outside the stub.
Bytes with(Bytes b, size_t at, uint8_t value) {
    b.at(at) = value;
    return b;
}

Bytes cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// A shared object without an entry point.
Bytes sharedLibrary() {
    // Byte 16 of an ELF file holds its type, and 3 covers shared objects and position-independent
    // programs alike. The table below takes type 3 with the entry address kept, so zeroing bytes
    // 24 to 31 makes this one a library.
    Bytes b = with(elfStub("libmolv.so"), 16, 3);
    std::fill(b.begin() + 24, b.begin() + 32, 0);
    return b;
}

struct StubCase {
    const char* what;
    Bytes stub;
    const char* problem; // a part of the reason, or "" when it is taken
};

class StubRule : public testing::TestWithParam<StubCase> {};

TEST_P(StubRule, TakesOnlyProgramsThatLeaveTheArchiveUnloaded) {
    std::string p = pack::stubProblem(GetParam().stub);
    // An empty reason needs its own exact comparison: find("") succeeds in any string, so a
    // rejected stub would pass the other branch.
    if (*GetParam().problem == 0)
        EXPECT_EQ(p, "");
    else
        EXPECT_NE(p.find(GetParam().problem), std::string::npos) << p;
}

// Each damaged case differs from an accepted stub in one respect. In the MZ header, byte 4 belongs
// to the page count; in the ELF header, byte 4 is the class and byte 16 the type, where 1 means an
// object file.
INSTANTIATE_TEST_SUITE_P(
    Stubs, StubRule,
    testing::Values(
        StubCase{"text", text("#!/bin/sh\necho not a program\n"), "neither an ELF nor an MZ"},
        StubCase{"mz", mzStub("a DOS stub"), ""},
        StubCase{"mz_image_covers_the_archive", mzStub("a DOS stub", 600), "load the archive"},
        StubCase{"mz_image_one_byte_long", mzStub("a DOS stub", 43), "load the archive"},
        StubCase{"mz_without_pages", with(mzStub("x"), 4, 0), "no valid load image"},
        StubCase{"mz_cut_short", text("MZ a stub"), "too short"},
        StubCase{"elf", elfStub("molv"), ""},
        StubCase{"position_independent_elf", with(elfStub("molv"), 16, 3), ""},
        StubCase{"elf_object_file", with(elfStub("molv"), 16, 1), "not an executable"},
        StubCase{"elf_shared_library", sharedLibrary(), "not an executable"},
        StubCase{"elf_segment_past_its_end", with(elfStub("molv"), 97, 1),
                 "archive would be loaded"},
        StubCase{"elf_cut_short", cut(elfStub("molv"), 80), "program headers"},
        StubCase{"elf_of_unknown_class", with(elfStub("molv"), 4, 7), "damaged"},
        StubCase{"stub_with_an_archive", emptyArchive("molv"), "already carries an archive"}),
    [](const testing::TestParamInfo<StubCase>& i) { return i.param.what; });

TEST(StubKind, AnMzProgramIsTheDosExtractor) {
    EXPECT_TRUE(pack::isDosStub(mzStub("x")));
    EXPECT_FALSE(pack::isDosStub(elfStub("x")));
}

} // namespace
