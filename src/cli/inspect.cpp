// korval l and korval t: listing and testing an archive.
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/format.h"
#include "pack/archive_reader.h"
#include "pack/crc.h"
#include "pack/error.h"
#include "pack/names.h"
#include "unpack/unpack_memory.h"

namespace cli {

namespace {

const char listHelp[] =
    "usage: korval l ARCHIVE\n"
    "\n"
    "Lists every file of ARCHIVE: its packed and unpacked size, the ratio of the\n"
    "two, its method (packed or stored) and its stored path; then the totals.\n";

const char testHelp[] =
    "usage: korval t [-q] ARCHIVE\n"
    "\n"
    "Tests ARCHIVE: its directory's CRC, and every file, decoded in memory, against\n"
    "both of its CRCs and its size. Each failure is reported; the exit code is 1\n"
    "when there is any.\n"
    "\n"
    "options:\n"
    "  -q    print nothing but failures\n";

ArchiveWords parseArchiveWords(const Args& args, const char* name, bool quietAllowed) {
    ArchiveWords w;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            w.help = true;
            return w;
        }
        if (quietAllowed && a == "-q")
            w.quiet = true;
        else if (a.size() > 1 && a[0] == '-')
            throw UsageError{name, "unknown option '" + a + "'"};
        else if (!w.archive.empty())
            throw UsageError{name, "give one ARCHIVE"};
        else
            w.archive = a;
    }
    if (w.archive.empty()) throw UsageError{name, "give an ARCHIVE"};
    return w;
}

} // namespace

ArchiveWords parseListWords(const Args& args) { return parseArchiveWords(args, "l", false); }
ArchiveWords parseTestWords(const Args& args) { return parseArchiveWords(args, "t", true); }

int listCommand(const Args& args) {
    const ArchiveWords p = parseListWords(args);
    if (p.help) {
        std::fputs(listHelp, stdout);
        return 0;
    }
    pack::Archive archive(p.archive);
    std::printf("%12s %12s  %6s  %-6s  %s\n", "Packed", "Unpacked", "Ratio", "Method", "Name");
    uint64_t packed = 0, unpacked = 0;
    for (const pack::ArchivedFile& f : archive.files()) {
        uint64_t data = f.method == 2 ? f.packedSize : f.unpackedSize;
        std::printf("%12s %12s  %6s  %-6s  %s\n", grouped(data).c_str(),
                    grouped(f.unpackedSize).c_str(), percent(data, f.unpackedSize).c_str(),
                    methodName(f.method), pack::printableName(f.path).c_str());
        packed += data;
        unpacked += f.unpackedSize;
    }
    size_t n = archive.files().size();
    std::printf("%12s %12s  %6s          %zu %s\n", grouped(packed).c_str(),
                grouped(unpacked).c_str(), percent(packed, unpacked).c_str(), n,
                n == 1 ? "file" : "files");
    return 0;
}

int testCommand(const Args& args) {
    const ArchiveWords p = parseTestWords(args);
    if (p.help) {
        std::fputs(testHelp, stdout);
        return 0;
    }
    pack::Archive archive(p.archive);
    auto buffers = std::make_unique<unpack::UnpackBuffers>();
    size_t failed = 0;
    if (!archive.dirCrcRight()) {
        std::fprintf(stderr, "korval: %s: the directory's CRC is wrong\n", p.archive.c_str());
        failed++;
    }
    std::string layout = pack::layoutProblem(archive);
    if (!layout.empty()) {
        std::fprintf(stderr, "korval: %s: damaged: %s\n", p.archive.c_str(), layout.c_str());
        failed++;
    }
    for (const pack::ArchivedFile& f : archive.files()) {
        std::string why = pack::fileProblem(archive, f, *buffers);
        if (why.empty()) continue;
        std::fprintf(stderr, "korval: %s: %s: %s\n", p.archive.c_str(),
                     pack::printableName(f.path).c_str(), why.c_str());
        failed++;
    }
    size_t n = archive.files().size();
    if (failed != 0) {
        std::fprintf(stderr, "korval: %s: %zu %s failed\n", p.archive.c_str(), failed,
                     failed == 1 ? "test" : "tests");
        return 1;
    }
    if (!p.quiet) std::printf("%s: %zu %s OK\n", p.archive.c_str(), n, n == 1 ? "file" : "files");
    return 0;
}

} // namespace cli
