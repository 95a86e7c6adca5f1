// Any bytes as the archive that korval u, d or restub changes, run as the
// commands run, on a file in a folder of its own:
//  - a run that fails leaves the archive byte for byte as it was, writes no
//    OUT and leaves no temporary file;
//  - a run that succeeds keeps every member it was not asked to change,
//    with its entry's name, its own name and its packed entry exactly as
//    they were and in their order, and an archive whose layout is whole;
//  - u stores the file it was given, d deletes what its SPEC selects and
//    every file only when that was plainly asked for, restub moves them all.
//
// The input: a byte choosing the command (value % 3: u, d, restub), a byte
// choosing what it is given, then the archive.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/extractor_run.h"
#include "cli/pipes.h"
#include "fuzz_check.h"
#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/pack_test_support.h"
#include "pack/storable_names.h"
#include "support/test_files.h"
#include "unpack/unpack_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

struct Member {
    std::string dirName, name;
    Bytes entry; // empty when it cannot be read
    bool operator==(const Member&) const = default;
};

std::vector<Member> members(const pack::Archive& a) {
    std::vector<Member> m;
    for (const pack::ArchivedFile& f : a.files()) {
        Member member = {f.dirName, f.name, {}};
        if (f.headerRead && f.dataOffset + f.entrySize <= a.size()) {
            member.entry.resize(size_t(f.entrySize));
            std::string why;
            if (!a.read(f.dataOffset, member.entry.data(), member.entry.size(), why))
                member.entry.clear();
        }
        m.push_back(member);
    }
    return m;
}

// The folder of the runs, made once: the archive, the file that u adds
// below new/, and the stub that restub puts in front.
const fs::path& folder() {
    static const fs::path dir = [] {
        std::string t = (fs::temp_directory_path() / "korval-fuzz-update-XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr) std::abort();
        writeFile(fs::path(t) / "stub", testdata::str(packtest::elfStub("fuzz")));
        return fs::path(t);
    }();
    static const bool removed = [] {
        return std::atexit([] {
                   std::error_code e;
                   fs::remove_all(dir, e);
               }) == 0;
    }();
    (void)removed;
    return dir;
}

const char* const archiveName = "X.SFX";
const char* const outName = "R.SFX";

// What the folder holds besides new/: the archive, the stub, and OUT.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "new") names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool run(const cli::Command& command, const cli::Args& args) {
    try {
        command.run(cli::parseWords(command, args));
        return true;
    } catch (const cli::UsageError&) {
        FUZZ_CHECK(!"the fuzzer's words are refused");
        return false;
    } catch (const pack::Error&) {
        return false;
    }
}

// A stored path as the host file that korval stores under it: each level
// a directory below new/. False where a level cannot be a host name.
bool hostPathOf(const std::string& stored, fs::path& path) {
    path = folder() / "new";
    for (size_t from = 0;;) {
        size_t end = stored.find('\\', from);
        std::string level = stored.substr(from, end == std::string::npos ? end : end - from);
        if (level.empty() || level == "." || level == ".." ||
            level.find_first_of(std::string("/\0", 2)) != std::string::npos)
            return false;
        path /= level;
        if (end == std::string::npos) return true;
        from = end + 1;
    }
}

void checkUpdate(uint8_t choice, const std::vector<Member>& before, const Bytes& old) {
    const fs::path dir = folder();
    // Added anew, or over the member that `choice` names, under its names
    // upper-cased as korval stores them.
    fs::path file = dir / "new/NEW.TXT";
    std::string stored = "NEW.TXT";
    if ((choice & 1) && !before.empty()) {
        const Member& m = before[(choice >> 1) % before.size()];
        fs::path p;
        if (hostPathOf(m.dirName + m.name, p)) {
            file = p;
            stored = pack::upcased(m.dirName + m.name);
        }
    }
    std::error_code e;
    fs::create_directories(file.parent_path(), e);
    if (e) {
        fs::remove_all(dir / "new", e);
        return;
    }
    const Bytes content = packtest::text("the file u adds, " + std::to_string(choice));
    writeFile(file, testdata::str(content));
    const bool done = run(cli::updateCommand, {"-q", "-1", "--threads", "1", "-C", dir / "new",
                                               (dir / archiveName).string(), "."});
    fs::remove_all(dir / "new", e);
    if (!done) {
        FUZZ_CHECK(readBytes(dir / archiveName) == old);
        return;
    }
    // Every member of another path kept as it was, in its place; the one of
    // the path given holds the file's bytes as the extractor writes them.
    pack::Archive now((dir / archiveName).string());
    FUZZ_CHECK(!pack::layoutProblem(now));
    std::vector<Member> kept, others, after = members(now);
    for (const Member& m : before)
        if (m.dirName + m.name != stored) kept.push_back(m);
    size_t added = 0;
    auto buffers = std::make_unique<unpack::UnpackBuffers>();
    for (size_t i = 0; i < after.size(); i++) {
        const pack::ArchivedFile& f = now.files()[i];
        if (f.path != stored) {
            others.push_back(after[i]);
            continue;
        }
        Bytes got;
        FUZZ_CHECK(!pack::fileProblem(now, f, *buffers, [&](const uint8_t* b, size_t n) {
            got.insert(got.end(), b, b + n);
        }));
        FUZZ_CHECK(got == content);
        added++;
    }
    FUZZ_CHECK(added == 1);
    FUZZ_CHECK(others == kept);
}

void checkDelete(uint8_t choice, const std::vector<Member>& before, const Bytes& old) {
    if (before.empty()) return;
    const std::string archive = (folder() / archiveName).string();
    const Member& m = before[(choice >> 2) % before.size()];
    // The member's path, its directory's names, the directory, or all.
    const int kind = choice & 3;
    const std::string spec = kind == 0   ? m.dirName + m.name
                             : kind == 1 ? m.dirName + "*.*"
                             : kind == 2 ? (m.dirName.empty() ? "\\" : m.dirName)
                                         : "*.*";
    const bool recurse = kind == 3;
    // What d is to take, as korval x would select it.
    std::vector<bool> chosen;
    try {
        cli::ArchiveSource source(archive);
        chosen = cli::selectFiles(source, {spec}, recurse, "").chosen;
    } catch (const pack::Error&) {}
    cli::Args args = {"-q"};
    if (recurse) args.push_back("-r");
    args.insert(args.end(), {archive, "--", spec});
    if (!run(cli::deleteCommand, args)) {
        FUZZ_CHECK(readBytes(archive) == old);
        return;
    }
    FUZZ_CHECK(chosen.size() == before.size());
    std::vector<Member> kept;
    for (size_t i = 0; i < before.size(); i++)
        if (!chosen[i]) kept.push_back(before[i]);
    // Every file only when its SPEC plainly says so.
    FUZZ_CHECK(!kept.empty() || recurse);
    pack::Archive now(archive);
    FUZZ_CHECK(!pack::layoutProblem(now));
    FUZZ_CHECK(members(now) == kept);
}

void checkRestub(const std::vector<Member>& before, const Bytes& old) {
    const fs::path dir = folder();
    const bool done = run(cli::restubCommand, {"-q", (dir / archiveName).string(), "--stub",
                                               (dir / "stub").string(), (dir / outName).string()});
    FUZZ_CHECK(readBytes(dir / archiveName) == old);
    if (!done) {
        FUZZ_CHECK(!fs::exists(dir / outName));
        return;
    }
    pack::Archive now((dir / outName).string());
    FUZZ_CHECK(!pack::layoutProblem(now));
    FUZZ_CHECK(members(now) == before);
    std::error_code e;
    fs::remove(dir / outName, e);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const fs::path dir = folder();
    const Bytes old(data + 2, data + size);
    writeFile(dir / archiveName, testdata::str(old));
    std::vector<Member> before;
    bool readable = true;
    try {
        pack::Archive a((dir / archiveName).string());
        before = members(a);
    } catch (const pack::Error&) {
        readable = false;
    }
    switch (data[0] % 3) {
    case 0: checkUpdate(data[1], before, old); break;
    case 1:
        if (readable) checkDelete(data[1], before, old);
        break;
    default: checkRestub(before, old); break;
    }
    // Nothing but the archive and the stub: no temporary file, no OUT.
    FUZZ_CHECK(namesIn(dir) == (std::vector<std::string>{archiveName, "stub"}));
    if (!readable) FUZZ_CHECK(readBytes(dir / archiveName) == old);
    return 0;
}
