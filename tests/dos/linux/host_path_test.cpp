// How DOS paths name host files: separators, drives, and case.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "dos/linux/host_path.h"
#include "support/run_process.h"
#include "support/test_files.h"

using namespace dos::linuxhost;

namespace {

// A refusal by hostPath fails the calling test with the DOS path in the message, but does not end
// it.
std::string map(const std::string& dos) {
    char out[hostPathRoom];
    EXPECT_TRUE(hostPath(dos.c_str(), out, sizeof out)) << dos;
    return out;
}

TEST(HostPath, ExistingComponentsAreMatchedWithoutRegardToCase) {
    TempDir t;
    mkdir((t / "Out").c_str(), 0755);
    mkdir((t / "Out/docs").c_str(), 0755);
    // Out and docs take the spelling found on disk; README.TXT does not exist there, so it keeps
    // the case given.
    EXPECT_EQ(map(t.path() + "/OUT/DOCS/README.TXT"), t.path() + "/Out/docs/README.TXT");
    EXPECT_EQ(map(t.path() + "\\out\\Docs"), t.path() + "/Out/docs");
    // Behind a missing component everything stays as given.
    EXPECT_EQ(map(t.path() + "/NEW/OUT"), t.path() + "/NEW/OUT");
}

TEST(HostPath, ExactMatchComesFirst) {
    TempDir t;
    mkdir((t / "out").c_str(), 0755);
    mkdir((t / "OUT").c_str(), 0755);
    // Both spellings exist, so a match that ignored case from the start could return either one.
    EXPECT_EQ(map(t.path() + "/OUT"), t.path() + "/OUT");
    EXPECT_EQ(map(t.path() + "/out"), t.path() + "/out");
}

TEST(HostPath, DriveIsDroppedAndSeparatorsFold) {
    struct Case {
        const char* dos;
        // A bare drive becomes "." while an empty path stays empty, and the digit in "1:X" does
        // not count as a drive.
        const char* host;
    } cases[] = {
        {"C:", "."}, {"C:\\", "/"},          {"c:SUB\\A.TXT", "SUB/A.TXT"},
        {"\\", "/"}, {"A\\\\B//C", "A/B/C"}, {"SUB\\", "SUB"},
        {"", ""},    {"1:X", "1:X"},         {"..\\UP", "../UP"},
    };
    TempDir t; // relative names are taken from an empty current directory
    std::string back = std::filesystem::current_path();
    std::filesystem::current_path(t.path());
    for (const Case& c : cases) EXPECT_EQ(map(c.dos), c.host) << c.dos;
    // The current directory belongs to the whole process, so later tests need it back; EXPECT_EQ
    // does not return on a mismatch, so this line is still reached.
    std::filesystem::current_path(back);
}

TEST(HostPath, TooLongForTheRoomIsRefused) {
    char out[8];
    // Eight letters and the terminating zero need nine bytes; seven letters fill the eight
    // exactly.
    EXPECT_FALSE(hostPath("ABCDEFGH", out, sizeof out));
    EXPECT_TRUE(hostPath("ABCDEFG", out, sizeof out));
}

} // namespace
