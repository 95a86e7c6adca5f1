// What korval u, d and restub copy of an archive: the entries of the file
// they opened, whatever takes its name meanwhile.
#include "pack/archive_update.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "pack/archive_reader.h"
#include "pack/archive_writer.h"
#include "pack/error.h"
#include "pack_test_support.h"
#include "run_program.h"
#include "support/test_archive.h"

namespace {

using namespace packtest;

Bytes entryOf(const std::string& archive, size_t file) {
    pack::Archive a(archive);
    return entryBytes(a, a.files().at(file));
}

// Another archive of the same layout renamed over the one being copied: the
// copy holds the entries of the file whose directory was read, or fails as
// the file changed (it lost its name); never the other file's bytes at the
// first one's offsets.
TEST(KeptFiles, ComeFromTheFileThatWasOpened) {
    TempDir t;
    using namespace testarchive;
    const Bytes stub = elfStub("molv");
    t.write("x.sfx", archive(stub, {{"", {{"A.TXT", stored(packtest::text("first"))}}}}));
    t.write("other.sfx", archive(stub, {{"", {{"A.TXT", stored(packtest::text("other"))}}}}));
    const Bytes want = entryOf(t / "x.sfx", 0);

    pack::Archive old(t / "x.sfx");
    ASSERT_EQ(std::rename((t / "other.sfx").c_str(), (t / "x.sfx").c_str()), 0);
    try {
        std::vector<pack::InputFile> kept = pack::keptFiles(old, {});
        pack::writeArchive(t / "copy.sfx", pack::stubOf(old), kept, {});
    } catch (const pack::Error& e) {
        EXPECT_TRUE(has(e.what(), "x.sfx: changed while it was read")) << e.what();
        return;
    }
    EXPECT_EQ(entryOf(t / "copy.sfx", 0), want);
}

} // namespace
