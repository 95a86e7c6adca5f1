// The archive around the packed data: directory bytes, limits, the written
// file as the reader and the extractor find it, and the input scan.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "pack/archive_format.h"
#include "pack/archive_reader.h"
#include "pack/archive_writer.h"
#include "pack/error.h"
#include "pack/levels.h"
#include "pack_test_support.h"
#include "support/test_archive.h"

namespace {

using namespace packtest;

// The host path need not exist, since directories and offsets are worked out from the names and
// sizes given. The "host/" prefix lets the tests recognise which file an error names.
pack::InputFile file(const std::string& dir, const std::string& name, uint64_t size = 0) {
    return {"host/" + name, dir, name, size};
}

TEST(Directory, MatchesTheFormatsExample) {
    // A 2,000-byte extractor, an empty root, DOCS\ with A.TXT (118 bytes packed) and README.TXT.
    Bytes d = pack::archiveDirectory({file("DOCS\\", "A.TXT"), file("DOCS\\", "README.TXT")},
                                     {2046, 2164});
    Bytes body = {0x00, 0x0C, 0x00, 0x00, 0x00, 0x2E, 'D',  'O',  'C',  'S',  '\\', 0,   'A',
                  '.',  'T',  'X',  'T',  0,    0x00, 0x00, 0x07, 0xFE, 'R',  'E',  'A', 'D',
                  'M',  'E',  '.',  'T',  'X',  'T',  0,    0x00, 0x00, 0x08, 0x74, 0x00};
    uint16_t crc = testarchive::crc16(body);
    // The size includes the header itself, 8 + 38 = 46, while the CRC covers the body alone. Both
    // are stored high byte first.
    Bytes header = {'X', 'Q', 'V', 'A', 0x00, 0x2E, uint8_t(crc >> 8), uint8_t(crc)};
    EXPECT_EQ(d, concat({header, body}));
}

TEST(Directory, HoldsAtMost65535Bytes) {
    // Header and root entry take 12 bytes, each record of a 60-character name 65.
    std::vector<pack::InputFile> files;
    for (int i = 0; i < 1008; i++) {
        std::string n = std::to_string(100000 + i);
        files.push_back(file("", n + std::string(60 - n.size(), 'X')));
    }
    // 12 + 1,008 * 65 = 65,532. One more record would make 65,597, beyond what the 16-bit size
    // field can hold. The offsets may be left empty here because they do not change the size.
    EXPECT_EQ(pack::archiveDirectory(files, {}).size(), 65532u);
    files.push_back(file("", std::string(60, 'Y')));
    EXPECT_THROW(pack::archiveDirectory(files, {}), pack::Error);
}

// The size told before anything is written is the size written, and the
// files said to fit are those whose directory can be written.
TEST(Directory, FitIsWhatIsWritten) {
    std::vector<pack::InputFile> files;
    char dir[16], name[16];
    for (int i = 0; i < 6000; i++) {
        std::snprintf(dir, sizeof dir, "D%d\\SUB\\", i / 700);
        std::snprintf(name, sizeof name, "F%d.TXT", i);
        files.push_back(file(i < 40 ? "" : dir, name));
    }
    for (size_t n : {size_t(0), size_t(1), size_t(40), size_t(41), size_t(1500)}) {
        std::vector<pack::InputFile> some(files.begin(), files.begin() + long(n));
        EXPECT_EQ(pack::directoryFit(some).size, pack::archiveDirectory(some, {}).size()) << n;
        EXPECT_EQ(pack::directoryFit(some).files, n);
        EXPECT_FALSE(pack::directoryProblem(some));
    }
    const pack::DirectoryFit all = pack::directoryFit(files);
    // Makes sure that the 6,000 files really are too many, or files[all.files] below would reach
    // past the end.
    ASSERT_GT(all.size, 65535u);
    std::vector<pack::InputFile> fit(files.begin(), files.begin() + long(all.files));
    EXPECT_NO_THROW(pack::archiveDirectory(fit, {}));
    // One file more than were said to fit must fail, so the count is exact and not merely
    // cautious.
    fit.push_back(files[all.files]);
    EXPECT_THROW(pack::archiveDirectory(fit, {}), pack::Error);
}

TEST(Offsets, TheWholeFileStaysWithin32Bits) {
    std::vector<pack::InputFile> files = {file("", "A"), file("", "B")};
    // With entries that add up to `room`, the archive is 2^32 bytes long including its trailer.
    // One byte more is refused, and the error names B, the entry in which the limit is crossed.
    const uint64_t room = (uint64_t(1) << 32) - 1000 - 100 - 4; // all but stub, directory, trailer
    EXPECT_NO_THROW(pack::checkOffsets(1000, 100, {room - 10, 10}, files));
    try {
        pack::checkOffsets(1000, 100, {room - 10, 11}, files);
        FAIL() << "no error";
    } catch (const pack::Error& e) {
        EXPECT_NE(std::string(e.what()).find("host/B"), std::string::npos) << e.what();
    }
    // The first entry alone takes up the 4 bytes the trailer needs and ends at 2^32, where the
    // empty second one would have to begin.
    EXPECT_THROW(pack::checkOffsets(1000, 100, {room + 4, 0}, files), pack::Error);
}

// Behind 1 MiB of stub and directory, entries of 1 MiB: entry i begins at
// (i + 1) MiB. 4,094 fit with the trailer, the 4,095th leaves it no room,
// and the 4,096th would begin at 4 GiB exactly.
TEST(Offsets, ManyEntriesNameTheFileThatCrossesTheLimit) {
    // The last case has many files past the limit, and the one to be named is the first that
    // cannot be placed. F4094 ends exactly at 4 GiB and has other entries behind it, so F4095 is
    // named there, whereas in the case before it is F4094 that leaves the trailer no room.
    const uint64_t mib = uint64_t(1) << 20;
    struct Case {
        size_t entries;
        std::string crossing; // empty when all fit
    } cases[] = {{4094, ""}, {4095, "host/F4094"}, {50000, "host/F4095"}};
    for (const Case& c : cases) {
        std::vector<pack::InputFile> files;
        for (size_t i = 0; i < c.entries; i++) {
            std::string name = "F"; // "F" + a string trips GCC 12's -Wrestrict at -O3
            name += std::to_string(i);
            files.push_back(file("", name));
        }
        try {
            pack::checkOffsets(mib - 100, 100, std::vector<uint64_t>(c.entries, mib), files);
            EXPECT_EQ(c.crossing, "") << c.entries;
        } catch (const pack::Error& e) {
            // rfind with position 0 asks whether the message begins with the name and a colon. The
            // colon keeps F4095 from passing for F40950, and makes an unexpected error fail in the
            // case where all fit.
            EXPECT_EQ(std::string(e.what()).rfind(c.crossing + ":", 0), 0u)
                << c.entries << ": " << e.what();
        }
    }
}

struct Written {
    Bytes bytes;
    // Filled by fileDone as the writer reports each file: 0 for stored, 2 for packed.
    std::vector<int> methods;
};

// Scans, packs to out.exe in the temporary directory and reads the result back. Callers keep their
// inputs below "in", so the archive of an earlier call is not scanned as input.
Written pack(const TempDir& dir, const Bytes& stub, const std::vector<std::string>& paths,
             int level = pack::defaultLevel, int threads = 0) {
    pack::InputScan scan = pack::scanInputs(paths, false, "");
    EXPECT_TRUE(scan.problems.empty()) << testing::PrintToString(scan.problems);
    pack::PackOptions o;
    o.level = level;
    o.threads = threads;
    Written w;
    o.fileDone = [&](const pack::InputFile&, int method, uint64_t) { w.methods.push_back(method); };
    pack::writeArchive(dir / "out.exe", stub, scan.files, o);
    w.bytes = readFile(dir / "out.exe");
    return w;
}

// The root's files come first in name order, then SUB\, whatever the order in which they were
// created. Files that gain nothing from packing, being empty, tiny or random, are stored with
// method 0; only the prose is packed.
TEST(Writer, LaysOutStubDirectoryEntriesAndTrailer) {
    TempDir t;
    Bytes stub = randomBytes(1000, 1);
    Bytes text = prose(50000, 2), noise = randomBytes(2000, 3);
    t.write("in/EMPTY", {});
    t.write("in/TINY", text.size() ? Bytes(text.begin(), text.begin() + 5) : Bytes());
    t.write("in/NOISE", noise);
    t.write("in/SUB/TEXT", text);
    Written w = pack(t, stub, {t / "in"});
    ASSERT_GT(w.bytes.size(), stub.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), w.bytes.begin()));

    pack::Archive a(t / "out.exe");
    EXPECT_EQ(a.headerOffset(), stub.size());
    EXPECT_TRUE(a.dirCrcRight());
    ASSERT_EQ(a.files().size(), 4u);
    const char* paths[] = {"EMPTY", "NOISE", "TINY", "SUB\\TEXT"};
    const int methods[] = {0, 0, 0, 2};
    // Walks the file from the end of the directory. Each entry must begin where the one before it
    // ended, and behind the last one just the 4 trailer bytes remain, so there are no gaps and no
    // overlaps.
    uint64_t at = stub.size() + a.dirSize();
    for (size_t i = 0; i < 4; i++) {
        const pack::ArchivedFile& f = a.files()[i];
        EXPECT_EQ(f.path, paths[i]);
        EXPECT_EQ(f.method, methods[i]) << f.path;
        EXPECT_EQ(f.dataOffset, at) << f.path; // packed files follow each other
        at += f.entrySize;
    }
    EXPECT_EQ(at + 4, w.bytes.size());
    const pack::ArchivedFile& packed = a.files()[3];
    // 50,000 / 16,384 is a little over 3, so a fourth chunk holds the remainder.
    EXPECT_EQ(packed.chunkCount, 4); // 50,000 bytes in chunks of 16,384
    EXPECT_EQ(w.bytes[packed.dataOffset + 16], 0);
    auto dataOf = [&](const pack::ArchivedFile& f, size_t header) {
        return w.bytes.begin() + std::ptrdiff_t(f.dataOffset + header);
    };
    // The stream is decoded by the test's own decoder, and both CRCs are compared with those the
    // archive records, so the header is checked against the data and not against the writer.
    Decoded d = decode(Bytes(dataOf(packed, pack::method2HeaderSize),
                             dataOf(packed, pack::method2HeaderSize) + packed.packedSize));
    EXPECT_EQ(d.data, text);
    EXPECT_EQ(d.stream.unpackedCrc, packed.unpackedCrc);
    EXPECT_EQ(d.stream.packedCrc, packed.packedCrc);
    const pack::ArchivedFile& stored = a.files()[1];
    EXPECT_EQ(Bytes(dataOf(stored, pack::storedHeaderSize),
                    dataOf(stored, pack::storedHeaderSize) + stored.unpackedSize),
              noise);
}

// The count of chunks is kept in one byte. 300 chunks of 16,384 zeros leave 300 - 256 = 44 in it,
// so a reader cannot take the field for the true number of chunks.
TEST(Writer, CountsChunkEndsModulo256) {
    TempDir t;
    t.write("in/ZEROS", Bytes(300 * 16384, 0));
    pack(t, {0x4D, 0x5A}, {t / "in"}, 1);
    pack::Archive a(t / "out.exe");
    ASSERT_EQ(a.files().size(), 1u);
    EXPECT_EQ(a.files()[0].method, 2);
    EXPECT_EQ(a.files()[0].chunkCount, 300 % 256);
}

// Runs once with one thread and once with four. The result must not depend on which thread
// finishes first.
TEST(Writer, SameInputsGiveTheSameBytes) {
    TempDir t;
    t.write("in/B.TXT", prose(400000, 5));
    t.write("in/A/X", prose(3000, 6));
    t.write("in/A-B/Y", randomBytes(3000, 7, 4));
    Bytes first = pack(t, {1, 2, 3}, {t / "in"}, 9, 1).bytes;
    EXPECT_EQ(pack(t, {1, 2, 3}, {t / "in"}, 9, 4).bytes, first);
}

// Checks the owner's execute bit, since the archive is itself a program.
TEST(Writer, TheArchiveMayBeRun) {
    TempDir t;
    t.write("in/A", prose(100, 1));
    pack(t, {1}, {t / "in"});
    struct stat st;
    ASSERT_EQ(stat((t / "out.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0100, 0100u);
}

// An archive of the same name is already there, so a failure partway must neither damage it nor
// leave a half-written one beside it.
TEST(Writer, AFailureLeavesTheOldArchiveAndNoTemporaryFile) {
    TempDir t;
    t.write("out.exe", text("old"));
    t.write("in/A", prose(1000, 1));
    pack::InputScan scan = pack::scanInputs({t / "in"}, false, "");
    // The scan now promises one byte more than the file holds, which the writer finds out when it
    // reads the file.
    scan.files[0].size++; // as if the file changed after the scan
    EXPECT_THROW(pack::writeArchive(t / "out.exe", {1}, scan.files, {}), pack::Error);
    EXPECT_EQ(readFile(t / "out.exe"), text("old"));
    // Counts what lies beside "in". It must be the old out.exe and nothing else; a temporary file
    // left behind would make it 2.
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(t.path()))
        entries += e.path().filename() != "in";
    EXPECT_EQ(entries, 1u);
}

struct SecondRead {
    const char* what;
    // When set, a changed file gives a warning and is stored as last read; otherwise it ends the
    // writing with an error.
    bool allowed; // --allow-changes
};

class StoredAfterPacking : public testing::TestWithParam<SecondRead> {};

// B does not pay for packing, so it is read again to be stored; it changes
// after its first read, while A is written (with one thread both are read
// before A is written).
TEST_P(StoredAfterPacking, IsCheckedAgainstTheFirstRead) {
    TempDir t;
    t.write("out.exe", text("old"));
    t.write("in/A", prose(5000, 1));
    t.write("in/B", randomBytes(200000, 2));
    // As long as the first contents of B, so comparing sizes alone would not show the change.
    const Bytes other = randomBytes(200000, 3);
    pack::InputScan scan = pack::scanInputs({t / "in"}, false, "");
    pack::PackOptions o;
    o.threads = 1;
    o.allowChanges = GetParam().allowed;
    std::vector<std::string> warnings;
    o.warning = [&](const std::string& w) { warnings.push_back(w); };
    std::vector<int> methods;
    // The report for A comes after A is written and before B is read again, which makes it the
    // moment to swap B's contents.
    o.fileDone = [&](const pack::InputFile& f, int method, uint64_t) {
        methods.push_back(method);
        if (f.name == "A") t.write("in/B", other);
    };
    const std::string changed = t / "in/B" + ": changed while it was read";
    if (!GetParam().allowed) {
        try {
            pack::writeArchive(t / "out.exe", {1}, scan.files, o);
            ADD_FAILURE() << "no error";
        } catch (const pack::Error& e) {
            EXPECT_EQ(e.what(), changed);
        }
        EXPECT_EQ(readFile(t / "out.exe"), text("old"));
        // The two entries are "in" and the old out.exe, so no temporary file remains.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 2);
        return;
    }
    pack::writeArchive(t / "out.exe", {1}, scan.files, o);
    EXPECT_EQ(warnings, std::vector<std::string>{changed + "; the archive keeps the bytes read"});
    // A is packed with method 2 and B stored with method 0. If B had been packed, there would be
    // no second read to test.
    EXPECT_EQ(methods, (std::vector<int>{2, 0}));
    pack::Archive a(t / "out.exe");
    const pack::ArchivedFile& b = a.files().at(1);
    Bytes stored(b.entrySize - pack::storedHeaderSize);
    std::ifstream(t / "out.exe", std::ios::binary)
        .seekg(std::streamoff(b.dataOffset + pack::storedHeaderSize))
        .read(reinterpret_cast<char*>(stored.data()), std::streamsize(stored.size()));
    // The archive holds the bytes of the second read, as the warning says, not those that were
    // tried for packing.
    EXPECT_EQ(stored, other);
}

INSTANTIATE_TEST_SUITE_P(Changes, StoredAfterPacking,
                         testing::Values(SecondRead{"refused", false}, SecondRead{"allowed", true}),
                         [](const testing::TestParamInfo<SecondRead>& i) {
                             return std::string(i.param.what);
                         });

// Whatever single byte of an archive is damaged, testing it reports a
// failure: the CRCs cover the directory and the packed data, the sizes and
// the layout cover the rest. Only the stub and the two bytes of each packed
// header that nothing interprets are left out.
TEST(Reader, ReportsEveryDamagedByte) {
    TempDir t;
    t.write("in/A.TXT", prose(3000, 1));
    t.write("in/SUB/B.TXT", prose(2000, 2));
    // Three bytes are enough of a stub. The loop below starts behind them, at the first byte of
    // the directory header.
    const Bytes stub = {1, 2, 3};
    pack(t, stub, {t / "in"});
    const Bytes good = readFile(t / "out.exe");
    std::vector<size_t> skipped;
    {
        pack::Archive a(t / "out.exe");
        for (const pack::ArchivedFile& f : a.files()) {
            ASSERT_EQ(f.method, 2);
            skipped.push_back(f.dataOffset + 16);
            skipped.push_back(f.dataOffset + 17);
        }
    }
    // One set of buffers serves all the unpacking in the loop, so it is not set up anew for each
    // damaged byte.
    static unpack::UnpackBuffers buffers;
    size_t unreported = 0;
    for (size_t at = stub.size(); at < good.size(); at++) {
        if (std::find(skipped.begin(), skipped.end(), at) != skipped.end()) continue;
        Bytes bad = good;
        // The mask is not zero, so the byte is sure to change whatever its value was.
        bad[at] ^= 0x21;
        t.write("bad.exe", bad);
        bool reported = false;
        // Damage may show in three ways: opening the archive throws, the directory's CRC is wrong,
        // or a file fails its own check. Any one of them counts as a report.
        try {
            pack::Archive a(t / "bad.exe");
            reported = !a.dirCrcRight();
            for (const pack::ArchivedFile& f : a.files())
                reported = reported || pack::fileProblem(a, f, buffers);
        } catch (const pack::Error&) {
            reported = true;
        }
        // The counter goes up for each byte that slips through, but only the first five are
        // printed, so a broad failure does not flood the output. The total is checked after the
        // loop.
        if (!reported && unreported++ < 5) ADD_FAILURE() << "damage at " << at << " not reported";
    }
    EXPECT_EQ(unreported, 0u);
}

// The directory part is either empty or ends in a backslash, so joining the two parts gives the
// full stored path.
std::vector<std::string> storedPaths(const pack::InputScan& s) {
    std::vector<std::string> v;
    for (const pack::InputFile& f : s.files) v.push_back(f.dirName + f.name);
    return v;
}

// Root files of both arguments are merged and sorted by stored name. Below the root a directory's
// own files come before its subdirectories, and its whole subtree before the next directory: A\B\Y
// precedes A-B\Z, although '-' sorts before the backslash in a plain comparison of the paths.
TEST(Scan, StoresTheTreeRootFirstInTreeOrder) {
    TempDir t;
    for (const char* n : {"in/b.txt", "in/a.txt", "in/A/x", "in/A/B/y", "in/A-B/z", "in/Z/q"})
        t.write(n, {});
    t.write("single.dat", {1});
    pack::InputScan s = pack::scanInputs({t / "in", t / "single.dat"}, false, "");
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(storedPaths(s), (std::vector<std::string>{"A.TXT", "B.TXT", "SINGLE.DAT", "A\\X",
                                                        "A\\B\\Y", "A-B\\Z", "Z\\Q"}));
}

// The third argument is the archive about to be written. It lies in the scanned tree here and
// would otherwise be packed into its own successor.
TEST(Scan, LeavesOutTheArchiveBeingReplaced) {
    TempDir t;
    t.write("in/a", {});
    t.write("in/out.exe", {1});
    EXPECT_EQ(storedPaths(pack::scanInputs({t / "in"}, false, t / "in/out.exe")),
              std::vector<std::string>{"A"});
}

// What an interrupted korval a leaves beside its archive is not packed
// into the next, and the scan names it.
TEST(Scan, LeavesOutTemporaryFilesAndNamesThem) {
    // A temporary name is a dot, a name, ".korval-" and exactly six letters or digits. The near
    // misses each break one part of that: five or seven characters at the end, an underscore among
    // them, no name between the dots, or no leading dot. Those are ordinary files and must be
    // stored.
    TempDir t;
    for (const char* n :
         {"in/a", "in/.x.exe.korval-Ab12cd", "in/sub/.A.korval-000000", "in/.b.korval-Ab12c",
          "in/.korval-Ab12cd", "in/c.korval-Ab12cd", "in/.d.korval-Ab1_cd", "in/.e.korval-Ab12cde"})
        t.write(n, {});
    pack::InputScan s = pack::scanInputs({t / "in"}, false, "");
    EXPECT_TRUE(s.problems.empty()) << testing::PrintToString(s.problems);
    // Leftovers are given as host paths, at whatever depth they lie, so that a user can find them.
    EXPECT_EQ(s.leftovers, (std::vector<std::string>{t / "in/.x.exe.korval-Ab12cd",
                                                     t / "in/sub/.A.korval-000000"}));
    EXPECT_EQ(storedPaths(s),
              (std::vector<std::string>{".B.KORVAL-AB12C", ".D.KORVAL-AB1_CD", ".E.KORVAL-AB12CDE",
                                        ".KORVAL-AB12CD", "A", "C.KORVAL-AB12CD"}));
}

// 2^32 bytes is the first size refused. One byte less is the largest number that 32 bits can hold,
// and is accepted.
TEST(Scan, RefusesAFileOf4GiB) {
    TempDir t;
    t.write("in/small", {});
    t.write("in/big", {});
    // Sparse: no disk is used for the hole.
    ASSERT_EQ(truncate((t / "in/big").c_str(), off_t(1) << 32), 0);
    pack::InputScan s = pack::scanInputs({t / "in"}, false, "");
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_NE(s.problems[0].find("in/big: is 4 GiB or larger"), std::string::npos) << s.problems[0];
    ASSERT_EQ(truncate((t / "in/big").c_str(), (off_t(1) << 32) - 1), 0);
    EXPECT_TRUE(pack::scanInputs({t / "in"}, false, "").problems.empty());
}

// Two files lie in "bad dir", but the directory is the cause and is named once in their place. A
// blank would end a name in the extractor's upcaseCopy, and '|' would turn into a backslash there.
TEST(Scan, NamesEachPathItCannotStoreOnce) {
    TempDir t;
    t.write("in/bad dir/a", {});
    t.write("in/bad dir/b", {});
    t.write("in/ok/c|d", {});
    ASSERT_EQ(mkfifo((t / "in/fifo").c_str(), 0600), 0);
    // ".." leads from in/ok back to "in", so following it would scan the same tree without end.
    ASSERT_EQ(symlink("..", (t / "in/ok/loop").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (t / "in/ok/dangling").c_str()), 0);
    ASSERT_EQ(symlink("itself", (t / "in/ok/itself").c_str()), 0);
    pack::InputScan s = pack::scanInputs({t / "in", t / "missing"}, false, "");
    // What cannot be stored apart from the rest: that may be left out, names
    // and what is no file alike; what cannot be read, or is not there, may not.
    std::string names = testing::PrintToString(s.unstorable);
    std::string rest = testing::PrintToString(s.problems);
    // Six paths can be left out on request: the directory with a blank, "c|d", the pipe and three
    // links. The missing argument is a problem and stands apart from them.
    EXPECT_EQ(s.unstorable.size(), 6u) << names;
    EXPECT_EQ(s.problems.size(), 1u) << rest;
    for (const char* p : {"in/bad dir: ", "in/ok/c|d: ", "in/fifo: is a named pipe",
                          "in/ok/loop: leads back", "in/ok/dangling: is a symbolic link to nothing",
                          "in/ok/itself: is a symbolic link that leads round in a loop"})
        EXPECT_NE(names.find(p), std::string::npos) << p << " in " << names;
    EXPECT_NE(rest.find("missing: No such file"), std::string::npos) << rest;
}

struct ExcludeCase {
    std::vector<std::string> patterns;
    std::vector<std::string> stored;
};

class Exclusions : public testing::TestWithParam<ExcludeCase> {};

// A pattern without a slash is tried on names at each depth, so "old" removes both docs/old and
// the top-level old. One with a slash is tried on the path below the argument, so "docs/old"
// leaves the top-level old in place.
TEST_P(Exclusions, LeaveOutWhatTheirPatternsMatchAtAnyLevel) {
    TempDir t;
    for (const char* n : {"in/readme.txt", "in/docs/a.txt", "in/docs/a.bak", "in/docs/old/n.txt",
                          "in/old/top.txt", "in/src/x.o"})
        t.write(n, {});
    pack::ScanOptions o;
    o.excludes = GetParam().patterns;
    pack::InputScan s = pack::scanInputs({pack::argumentPath(t / "in", "")}, o);
    EXPECT_TRUE(s.problems.empty());
    // Comparing the whole list catches both a file wrongly kept and one wrongly left out, as well
    // as a change in order.
    EXPECT_EQ(storedPaths(s), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Scan, Exclusions,
    testing::Values(
        ExcludeCase{{},
                    {"README.TXT", "DOCS\\A.BAK", "DOCS\\A.TXT", "DOCS\\OLD\\N.TXT", "OLD\\TOP.TXT",
                     "SRC\\X.O"}},
        ExcludeCase{{"*.bak"},
                    {"README.TXT", "DOCS\\A.TXT", "DOCS\\OLD\\N.TXT", "OLD\\TOP.TXT", "SRC\\X.O"}},
        // A directory with all below it, wherever it lies.
        ExcludeCase{{"old"}, {"README.TXT", "DOCS\\A.BAK", "DOCS\\A.TXT", "SRC\\X.O"}},
        ExcludeCase{{"docs/old"},
                    {"README.TXT", "DOCS\\A.BAK", "DOCS\\A.TXT", "OLD\\TOP.TXT", "SRC\\X.O"}},
        // '*' does not reach across a level.
        ExcludeCase{{"docs/*.txt"},
                    {"README.TXT", "DOCS\\A.BAK", "DOCS\\OLD\\N.TXT", "OLD\\TOP.TXT", "SRC\\X.O"}},
        ExcludeCase{{"*.txt", "*.o"}, {"DOCS\\A.BAK"}},
        // Host names as they are: case counts.
        ExcludeCase{{"X.O", "README.*"},
                    {"README.TXT", "DOCS\\A.BAK", "DOCS\\A.TXT", "DOCS\\OLD\\N.TXT", "OLD\\TOP.TXT",
                     "SRC\\X.O"}}));

// A pipe and a name with a blank would normally be listed as unstorable. Once excluded they cause
// no complaint, so the patterns have to be applied before these checks. The pattern "* *" matches
// a name with a blank in it.
TEST(Scan, LooksNotEvenAtWhatIsExcluded) {
    TempDir t;
    t.write("in/a", {});
    ASSERT_EQ(mkfifo((t / "in/pipe").c_str(), 0600), 0);
    t.write("in/bad name", {});
    pack::ScanOptions o;
    o.excludes = {"pipe", "* *"};
    pack::InputScan s = pack::scanInputs({pack::argumentPath("in", t.path())}, o);
    EXPECT_TRUE(s.problems.empty()) << testing::PrintToString(s.problems);
    EXPECT_TRUE(s.unstorable.empty()) << testing::PrintToString(s.unstorable);
    EXPECT_EQ(storedPaths(s), std::vector<std::string>{"A"});
}

struct ListedCase {
    const char* line;
    std::vector<std::string> stored; // below the list's directory
    // How many complaints the line gives. A path that climbs with ".." is refused even when it
    // would lead back to a file that exists.
    size_t unstorable;
};

class ListedPath : public testing::TestWithParam<ListedCase> {};

// A listed path keeps its directories in the archive. "./" and doubled slashes drop out of it, and
// "." stands for the whole base directory without adding a level.
TEST_P(ListedPath, IsStoredAsWritten) {
    TempDir t;
    t.write("base/b.txt", {});
    t.write("base/docs/a.txt", {});
    t.write("base/docs/old/c.txt", {});
    pack::InputScan s = pack::scanInputs({pack::listedPath(GetParam().line, t / "base")}, {});
    EXPECT_TRUE(s.problems.empty()) << testing::PrintToString(s.problems);
    EXPECT_EQ(s.unstorable.size(), GetParam().unstorable) << testing::PrintToString(s.unstorable);
    EXPECT_EQ(storedPaths(s), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Scan, ListedPath,
                         testing::Values(ListedCase{"docs/a.txt", {"DOCS\\A.TXT"}, 0},
                                         ListedCase{"./docs//a.txt", {"DOCS\\A.TXT"}, 0},
                                         ListedCase{"b.txt", {"B.TXT"}, 0},
                                         // A directory: its contents below its own path.
                                         ListedCase{"docs/old", {"DOCS\\OLD\\C.TXT"}, 0},
                                         ListedCase{
                                             ".", {"B.TXT", "DOCS\\A.TXT", "DOCS\\OLD\\C.TXT"}, 0},
                                         ListedCase{"docs/../b.txt", {}, 1}));

TEST(Scan, ArgumentsAndListsGoBelowTheirDirectory) {
    TempDir t;
    t.write("base/docs/a.txt", {});
    pack::InputScan s = pack::scanInputs(
        {pack::argumentPath("docs", t / "base"), pack::listedPath("docs", t / "base")}, {});
    EXPECT_TRUE(s.problems.empty()) << testing::PrintToString(s.problems);
    EXPECT_EQ(storedPaths(s), (std::vector<std::string>{"A.TXT", "DOCS\\A.TXT"}));
    // An absolute path is taken as it is, whatever the directory.
    EXPECT_EQ(pack::argumentPath(t / "base", "elsewhere").hostPath, t / "base");
}

} // namespace
