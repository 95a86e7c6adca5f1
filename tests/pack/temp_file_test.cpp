// The file an archive is written to before it takes the archive's name:
// nothing is left of it unless it is committed, and a committed one takes
// the place, mode and links of what it replaces.
#include "pack/temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "pack/fd.h"
#include "pack_test_support.h"
#include "run_program.h"
#include "support/temp_dir.h"

namespace {

using namespace packtest;

// A failed ASSERT_TRUE leaves this helper but not the test that called it, which goes on to its
// own checks.
void writeInto(const pack::TempFile& f, const std::string& text) {
    ASSERT_TRUE(
        pack::writeFull(f.fd(), reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(TempFile, LeavesNothingUnlessCommitted) {
    TempDir t;
    t.write("a.sfx", text("old"));
    {
        // The inner scope makes the destructor run before the directory is looked at again.
        pack::TempFile f(t / "a.sfx");
        writeInto(f, "new");
        // Two names: the old a.sfx, still in place, and the temporary file, which stands in the
        // same directory.
        ASSERT_EQ(namesIn(t.path()).size(), 2u);
    }
    EXPECT_EQ(namesIn(t.path()), std::vector<std::string>{"a.sfx"});
    EXPECT_EQ(readFile(t / "a.sfx"), text("old"));
}

TEST(TempFile, CommittedTakesTheNameAndTheOldMode) {
    TempDir t;
    t.write("a.sfx", text("old"));
    ASSERT_EQ(chmod((t / "a.sfx").c_str(), 0640), 0);
    pack::TempFile f(t / "a.sfx");
    writeInto(f, "new");
    f.commit();
    EXPECT_EQ(namesIn(t.path()), std::vector<std::string>{"a.sfx"});
    EXPECT_EQ(readFile(t / "a.sfx"), text("new"));
    EXPECT_EQ(modeOf(t / "a.sfx"), 0640u);
}

TEST(TempFile, NewFileRunsAsTheUmaskLets) {
    TempDir t;
    // With umask 027 a file open to all, 0777, comes to 0777 & ~027 = 0750.
    const mode_t before = umask(027);
    std::optional<pack::TempFile> f;
    f.emplace(t / "new.sfx");
    umask(before); // what korval found when it started counts
    f->commit();
    EXPECT_EQ(modeOf(t / "new.sfx"), 0750u);
}

TEST(TempFile, ThroughALinkReplacesTheFileItLeadsTo) {
    TempDir t;
    t.write("real.sfx", text("old"));
    // The link's target is relative, so it is resolved from the link's own directory, not from the
    // working directory of the test.
    ASSERT_EQ(symlink("real.sfx", (t / "link.sfx").c_str()), 0);
    pack::TempFile f(t / "link.sfx");
    writeInto(f, "new");
    f.commit();
    // is_symlink looks at the link itself; a rename onto the link's name would have left a regular
    // file here.
    EXPECT_TRUE(std::filesystem::is_symlink(t / "link.sfx"));
    EXPECT_EQ(readFile(t / "real.sfx"), text("new"));
}

TEST(TempFile, ItsNameIsKnownForOneAndNoOther) {
    TempDir t;
    pack::TempFile f(t / "a.sfx");
    std::vector<std::string> names = namesIn(t.path());
    // Nothing is committed, so the one name is the temporary file's; the assertion also guards
    // names[0].
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(pack::isTempFileName(names[0])) << names[0];
    // Near misses: no suffix, an empty one, one of three characters, and one of six without the
    // leading dot.
    for (const char* other :
         {"a.sfx", ".a.sfx", ".a.sfx.korval-", ".a.sfx.korval-abc", "a.korval-abcdef"})
        EXPECT_FALSE(pack::isTempFileName(other)) << other;
}

} // namespace
