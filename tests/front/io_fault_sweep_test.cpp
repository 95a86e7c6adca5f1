// Every read and every write of a whole run, in turn, fails or comes one
// byte short. The file whose call it was is reported with the matching word
// and keeps only a prefix of its bytes; every other file is written byte for
// byte and reported as before; the exit code counts them, and under -e the
// run ends with the failed file. A read while the archive is being found
// ends the run silently with exit code 0.
#include <gtest/gtest.h>

#include <map>

#include "front/console.h"
#include "pack/pack_test_support.h"
#include "support/scripted_dos.h"
#include "support/test_archive.h"
#include "support/test_stream.h"

namespace {

using namespace testarchive;

const std::string own = "C:\\PROG.EXE";

// Stored and packed files, empty and in several pieces: a stream longer
// than the input buffer (a refill) and output that passes the flush mark.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> e = {
        {"", {{"README.TXT", packed(packtest::prose(3000, 1))}, {"EMPTY.DAT", stored({})}}},
        {"DATA\\",
         {{"STORED.BIN", stored(packtest::randomBytes(70000, 2))},
          {"RANDOM.BIN", packed(packtest::randomBytes(80000, 3), 16384)},
          {"PROSE.TXT", packed(packtest::prose(150000, 4), 12288)}}}};
    return e;
}

// The output paths in the order of extraction.
std::vector<std::string> outputPaths() {
    std::vector<std::string> paths;
    for (const Entry& e : entries())
        for (const File& f : e.files) paths.push_back("OUT\\" + e.dirName + f.name);
    return paths;
}

struct RunEnd {
    int exitCode;
    std::string console;
    std::map<std::string, Bytes> files; // the run's output files
    std::vector<std::string> calls;
};

RunEnd extract(bool stopOnError, script::Fault read, script::Fault write) {
    script::reset();
    script::setCommandTail(stopOnError ? " OUT -e" : " OUT");
    script::dos().files[own] = archive(Bytes(500, 0x90), entries());
    script::dos().readFault = read;
    script::dos().writeFault = write;
    front::RunState state{};
    RunEnd r;
    r.exitCode = script::runExtractor(state);
    r.console = script::dos().console;
    r.files = script::dos().files;
    r.files.erase(own);
    r.calls = script::dos().calls;
    return r;
}

// For each read or each write of a run, in order: the index of the output
// path it was made for (-1 before the first file) and the count it asked.
struct Call {
    int file;
    uint16_t asked;
};

std::vector<Call> callsOf(const RunEnd& r, const std::string& kind) {
    std::vector<Call> calls;
    int file = -1;
    for (const std::string& c : r.calls) {
        if (c.rfind("create ", 0) == 0) file++;
        if (c.rfind(kind + " ", 0) == 0)
            calls.push_back({file, uint16_t(std::stoul(c.substr(kind.size() + 1)))});
    }
    return calls;
}

bool isPrefix(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

struct Sweep {
    const char* what;
    bool writes; // sweep the writes, else the reads
    bool fails;  // the call fails, else it moves one byte less than asked
};

class IoFaultSweep : public testing::TestWithParam<Sweep> {};

TEST_P(IoFaultSweep, OnlyTheOwningFileFails) {
    const Sweep& sweep = GetParam();
    const std::vector<std::string> paths = outputPaths();
    const RunEnd clean = extract(false, {}, {});
    ASSERT_EQ(clean.exitCode, int(paths.size()));
    const std::vector<Call> calls = callsOf(clean, sweep.writes ? "write" : "read");
    // The archive is as described: RANDOM.BIN's stream is refilled once, and
    // PROSE.TXT is written at flushes before its last write.
    auto count = [&](const std::string& kind, int file) {
        auto all = callsOf(clean, kind);
        return std::count_if(all.begin(), all.end(), [&](const Call& c) { return c.file == file; });
    };
    ASSERT_EQ(count("read", 3), 4);
    ASSERT_GT(count("write", 4), 2);

    const std::string word = sweep.writes ? front::writeFailedText : front::readFailedText;
    for (size_t i = 0; i < calls.size(); i++) {
        script::Fault fault = {int(i + 1), sweep.fails, uint16_t(calls[i].asked - 1)};
        for (bool stopOnError : {false, true}) {
            SCOPED_TRACE(std::string(sweep.writes ? "write " : "read ") + std::to_string(i + 1) +
                         (stopOnError ? " with -e" : ""));
            RunEnd r =
                sweep.writes ? extract(stopOnError, {}, fault) : extract(stopOnError, fault, {});
            int failed = calls[i].file;
            std::string console = front::bannerText;
            if (failed < 0) {
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.console, console);
                EXPECT_TRUE(r.files.empty());
                continue;
            }
            size_t last = stopOnError ? size_t(failed) : paths.size() - 1;
            for (size_t f = 0; f <= last; f++) {
                const std::string& path = paths[f];
                bool owner = int(f) == failed;
                console += path + (owner ? word + front::fileErrorText : front::reportDoneText);
                ASSERT_EQ(r.files.count(path), 1u) << path;
                if (owner)
                    EXPECT_TRUE(isPrefix(r.files[path], clean.files.at(path))) << path;
                else
                    EXPECT_EQ(r.files[path], clean.files.at(path)) << path;
            }
            EXPECT_EQ(r.files.size(), last + 1);
            EXPECT_EQ(r.console, console);
            EXPECT_EQ(r.exitCode, stopOnError ? failed : int(paths.size()) - 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, IoFaultSweep,
                         testing::Values(Sweep{"EveryReadFails", false, true},
                                         Sweep{"EveryReadComesShort", false, false},
                                         Sweep{"EveryWriteFails", true, true},
                                         Sweep{"EveryWriteComesShort", true, false}),
                         [](const auto& i) { return std::string(i.param.what); });

} // namespace
