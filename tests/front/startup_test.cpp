// Start-up against the scripted DOS services: finding the program's own
// file, following the trailer and loading the directory.
#include <gtest/gtest.h>

#include "front/console.h"
#include "support/scripted_dos.h"
#include "support/test_archive.h"

namespace {

using namespace front;

using namespace testarchive;

const std::string banner = bannerText;

// The stub is 100 bytes long, so the directory header lies at 100, its size field at 104, its CRC
// at 106 and the directory body at 108. The helpers below patch or cut the file at these
// positions.
Bytes oneFileArchive() {
    return archive(Bytes(100, 0x90), {{"", {{"A.TXT", stored(text("hello"))}}}});
}

class Startup : public testing::Test {
  protected:
    void SetUp() override { script::reset(); }
    RunState run{};
};

// The order of calls is the path through the file: the last 4 bytes give the header's offset, the
// 8-byte header gives the directory's size, and one more read fetches the rest, 2 + 1 + 6 + 4 + 1
// = 14 bytes.
TEST_F(Startup, OwnPathComesFromTheEnvironmentBlock) {
    script::dos().files["C:\\PROG.EXE"] = oneFileArchive();
    EXPECT_EQ(script::runExtractor(run), 1);
    const auto& calls = script::dos().calls;
    // Ends the test when calls are lacking, because the lines below index the list.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0], "open C:\\PROG.EXE");
    EXPECT_EQ(calls[1], "seek 2 -4");
    EXPECT_EQ(calls[2], "read 4");
    EXPECT_EQ(calls[3], "seek 0 100");
    EXPECT_EQ(calls[4], "read 8");
    EXPECT_EQ(calls[5], "read 14"); // nextOffset, empty name, A.TXT, dataOffset, closing zero
    EXPECT_EQ(script::dos().files["A.TXT"], text("hello"));
}

struct Fallback {
    const char* what;
    uint8_t version;
    // The word between the environment strings and the program's path. The path is used when this
    // is 1 and the DOS version is not 2.
    uint16_t count;
};

class DefaultName : public Startup, public testing::WithParamInterface<Fallback> {};

// Both files exist, so the first open tells which name was chosen.
TEST_P(DefaultName, OpensMolvExeInTheCurrentDirectory) {
    script::dos().version = GetParam().version;
    script::setOwnPath("C:\\PROG.EXE", GetParam().count);
    script::dos().files["C:\\PROG.EXE"] = oneFileArchive();
    script::dos().files["MOLV.EXE"] = oneFileArchive();
    EXPECT_EQ(script::runExtractor(run), 1);
    EXPECT_EQ(script::dos().calls[0], "open MOLV.EXE");
}

// The program's own file holds a good archive, yet it is not tried as a second choice.
TEST_P(DefaultName, EndsWithExitCodeZeroWhenThereIsNoMolvExe) {
    script::dos().version = GetParam().version;
    script::setOwnPath("C:\\PROG.EXE", GetParam().count);
    script::dos().files["C:\\PROG.EXE"] = oneFileArchive();
    EXPECT_EQ(script::runExtractor(run), 0);
    EXPECT_EQ(script::dos().console, banner);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultName,
                         testing::Values(Fallback{"Version2", 2, 1}, Fallback{"Count0", 5, 0},
                                         Fallback{"Count2", 3, 2}),
                         [](const auto& i) { return std::string(i.param.what); });

TEST_F(Startup, EmptyEnvironmentStillYieldsTheOwnPath) {
    // Two zeros make up the empty environment; 1 and 0 are the count word, low byte first. The
    // path follows, closed by a zero.
    Bytes env = {0, 0, 1, 0};
    std::string path = "C:\\PROG.EXE";
    env.insert(env.end(), path.begin(), path.end());
    env.push_back(0);
    script::dos().environment = env;
    script::dos().files[path] = oneFileArchive();
    EXPECT_EQ(script::runExtractor(run), 1);
}

struct Failure {
    const char* what;
    Bytes file; // the program's own file
    // Which read to disturb, counted from 1 (trailer, header, directory), whether it fails
    // outright, and how many bytes it delivers if not: {2, false, 7} hands over 7 of the header's
    // 8 bytes.
    script::Fault readFault;
};

Bytes withoutArchive() { return Bytes(3000, 0x90); }
// Puts the trailer back behind the cut so that the header is still found. With n = 115 the file
// ends at 119, and the directory read at 108 gets 11 of its 14 bytes.
Bytes cutAfter(size_t n) {
    Bytes b = oneFileArchive();
    Bytes t(b.end() - 4, b.end());
    b.resize(n);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}
// The size counts the 8 header bytes too, so the right value here is 8 + 14 = 22. A size of 7 is
// less than the header alone, and 20 ends before the chain of entries does.
Bytes withDirSize(uint16_t size) {
    Bytes b = oneFileArchive();
    b[104] = uint8_t(size >> 8);
    b[105] = uint8_t(size);
    return b;
}
// The trailer is the last 4 bytes of the file, high byte first.
Bytes withHeaderOffset(uint32_t offset) {
    Bytes b = oneFileArchive();
    size_t n = b.size();
    b[n - 4] = uint8_t(offset >> 24), b[n - 3] = uint8_t(offset >> 16);
    b[n - 2] = uint8_t(offset >> 8), b[n - 1] = uint8_t(offset);
    return b;
}

class StartupFailure : public Startup, public testing::WithParamInterface<Failure> {};

TEST_P(StartupFailure, EndsSilentlyWithExitCodeZero) {
    // An empty `file` stands for a program file that does not exist, so none is placed.
    if (!GetParam().file.empty()) script::dos().files["C:\\PROG.EXE"] = GetParam().file;
    script::dos().readFault = GetParam().readFault;
    EXPECT_EQ(script::runExtractor(run), 0);
    EXPECT_EQ(script::dos().console, banner);
    EXPECT_EQ(script::dos().files.count("A.TXT"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    testing::Values(Failure{"OwnFileMissing", {}, {}},
                    Failure{"TrailerReadFails", oneFileArchive(), {1, true, 0}},
                    Failure{"FileShorterThanTrailer", Bytes{0, 0, 0}, {}},
                    Failure{"HeaderReadFails", oneFileArchive(), {2, true, 0}},
                    Failure{"HeaderReadComesShort", oneFileArchive(), {2, false, 7}},
                    Failure{"HeaderOffsetPastTheEnd", withHeaderOffset(0x7FFFFFF0), {}},
                    Failure{"NoArchiveAppended", withoutArchive(), {}},
                    Failure{"DirectoryReadFails", oneFileArchive(), {3, true, 0}},
                    Failure{"DirectoryCutShort", cutAfter(115), {}},
                    Failure{"DirSizeBelowEight", withDirSize(7), {}},
                    Failure{"DirSizeMissesTheChain", withDirSize(20), {}}),
    [](const auto& i) { return std::string(i.param.what); });

TEST_F(Startup, SilentRunPrintsNothingEvenTheBanner) {
    script::setCommandTail(" -s");
    script::dos().files["C:\\PROG.EXE"] = withoutArchive();
    EXPECT_EQ(script::runExtractor(run), 0);
    EXPECT_EQ(script::dos().console, "");
}

// The archive is well formed but has nothing to extract, and ends with the same exit code 0 as a
// failed start.
TEST_F(Startup, EmptyDirectoryExtractsNothing) {
    script::dos().files["C:\\PROG.EXE"] = archive(Bytes(10, 0), {});
    EXPECT_EQ(script::runExtractor(run), 0);
    EXPECT_EQ(script::dos().console, banner);
}

// Byte 106 is the high byte of the directory's CRC. Start-up goes on regardless, while the
// packer's reader reports such a mismatch through dirCrcRight.
TEST_F(Startup, DirectoryWithWrongCrcIsUsedAllTheSame) {
    Bytes b = oneFileArchive();
    b[106] ^= 0xFF;
    script::dos().files["C:\\PROG.EXE"] = b;
    EXPECT_EQ(script::runExtractor(run), 1);
}

} // namespace
