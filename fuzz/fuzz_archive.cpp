// Any bytes as an archive for korval l, t and x, read from memory (a memfd
// named by its /proc path), beside the extractor's own run over the same
// bytes on the scripted DOS layer:
//  - reading ends with the archive or an Error, never a fault;
//  - the layout check finds an overlap or an entry outside the data exactly
//    when there is one;
//  - a file korval t passes is extracted by the extractor without error (or
//    refused by name) with the very bytes korval handed on, and a file the
//    extractor extracts is not one korval finds without a header, damaged
//    or failing a CRC;
//  - the target korval names is one whose programs the stub's headers
//    declare.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/report_text.h"
#include "front/console.h"
#include "fuzz_check.h"
#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/targets.h"
#include "support/scripted_dos.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The extractor's report of one file: its output path and the error word,
// "" when it was extracted.
struct Report {
    std::string path, word;
};

std::vector<Report> reports(const std::string& console, const std::string& banner) {
    std::vector<Report> r;
    const std::string end = "\n\r", error = " File Error!";
    for (size_t at = banner.size(), next; (next = console.find(end, at)) != std::string::npos;
         at = next + end.size()) {
        std::string line = console.substr(at, next - at);
        Report report;
        if (line.ends_with(error)) {
            line.resize(line.size() - error.size());
            size_t blank = line.rfind(' ');
            report.word = line.substr(blank + 1);
            line.resize(blank);
        }
        report.path = line;
        r.push_back(report);
    }
    return r;
}

bool disjointInsideData(const pack::Archive& a) {
    const uint64_t start = uint64_t(a.headerOffset()) + a.dirSize(), end = a.size() - 4;
    const std::vector<pack::ArchivedFile>& files = a.files();
    for (size_t i = 0; i < files.size(); i++) {
        const pack::ArchivedFile& f = files[i];
        if (!f.headerRead) continue;
        if (f.dataOffset < start || f.dataOffset + f.entrySize > end) return false;
        for (size_t j = 0; j < i; j++) {
            const pack::ArchivedFile& g = files[j];
            if (g.headerRead && f.dataOffset < g.dataOffset + g.entrySize &&
                g.dataOffset < f.dataOffset + f.entrySize)
                return false;
        }
    }
    return true;
}

// What korval t finds wrong that the extractor would not get past either.
bool extractorWouldFail(const pack::Problem& problem) {
    using Code = pack::ProblemCode;
    for (Code c :
         {Code::noPackedHeader, Code::streamDamaged, Code::packedCrcWrong, Code::unpackedCrcWrong})
        if (problem.is(c)) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int memory = memfd_create("archive", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(memory);
    FUZZ_CHECK(memory >= 0 && ftruncate(memory, 0) == 0);
    FUZZ_CHECK(pwrite(memory, data, size, 0) == ssize_t(size));

    std::unique_ptr<pack::Archive> archive;
    try {
        archive = std::make_unique<pack::Archive>(path);
    } catch (const pack::Error&) {
        return 0;
    }
    // The target korval l names is one whose programs its headers declare.
    const Bytes stub(data, data + archive->headerOffset());
    if (const pack::Target* t = pack::targetOfStub(stub)) FUZZ_CHECK(pack::isProgramFor(*t, stub));
    const std::vector<pack::ArchivedFile>& files = archive->files();
    FUZZ_CHECK(!pack::layoutProblem(*archive) == disjointInsideData(*archive));

    static unpack::UnpackBuffers buffers;
    std::vector<pack::Problem> problems;
    std::vector<Bytes> contents;
    for (const pack::ArchivedFile& f : files) {
        cli::grouped(f.unpackedSize); // as korval l shows it
        cli::percent(f.packedSize, f.unpackedSize);
        Bytes bytes;
        problems.push_back(pack::fileProblem(*archive, f, buffers, [&](const uint8_t* b, size_t n) {
            bytes.insert(bytes.end(), b, b + n);
        }));
        pack::describe(problems.back()); // as korval t words it
        contents.push_back(bytes);
    }

    script::reset();
    script::setCommandTail(" OUT");
    script::dos().files["C:\\PROG.EXE"].assign(data, data + size);
    front::RunState run{};
    int exitCode = script::runExtractor(run);
    std::vector<Report> lines = reports(script::dos().console, front::bannerText);
    FUZZ_CHECK(lines.size() == files.size());
    std::map<std::string, int> written; // how many files each output path took
    int extracted = 0;
    for (const Report& r : lines) {
        written[r.path]++;
        extracted += r.word.empty();
    }
    FUZZ_CHECK(exitCode == extracted % 256);
    for (size_t i = 0; i < files.size(); i++) {
        const Report& r = lines[i];
        if (!problems[i]) FUZZ_CHECK(r.word.empty() || r.word == "Open");
        if (!r.word.empty()) continue;
        FUZZ_CHECK(!extractorWouldFail(problems[i]));
        if (!problems[i] && written[r.path] == 1)
            FUZZ_CHECK(script::dos().files[r.path] == contents[i]);
    }
    return 0;
}
