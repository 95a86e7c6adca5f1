// The web page's entry points: the packer's and the extractor's own code
// over Emscripten's file systems, answering in JSON. The worker mounts the
// chosen files below /in and the archive to open at /arc; archives are made
// in /out.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/json_writer.h"
#include "cli/report_text.h"
#include "format/command_tail.h"
#include "format/directory.h"
#include "front/output_path.h"
#include "front/selection.h"
#include "mapped_file.h"
#include "pack/archive_reader.h"
#include "pack/archive_writer.h"
#include "pack/error.h"
#include "pack/input_files.h"
#include "pack/storable_names.h"
#include "pack/targets.h"

// Calls into the worker's script.
EM_JS(void, postPiece, (const uint8_t* bytes, size_t count),
      { Module.onPiece(HEAPU8.subarray(bytes, bytes + count)); });
EM_JS(void, postProgress, (double done), { Module.onProgress(done); });
EM_JS(void, postFileDone, (const char* json), { Module.onFileDone(UTF8ToString(json)); });

namespace {

using namespace format;
using front::copyTooLong;
using front::upcaseCopy;

cli::JsonWriter json;

const char* failure(const std::string& why) {
    return json.open('{').key("error").str(why).close('}').done();
}

std::unique_ptr<pack::Archive> archive;
const std::vector<pack::ArchivedFile> noFiles;
std::unique_ptr<unpack::UnpackBuffers> buffers;
// The archive's directory where the extractor keeps it, for its selection.
std::vector<uint8_t> directoryBytes(65536);

// Why the extractor would not write the file, or "": the path it builds from
// the stored names, upper-cased, must fit beside a destination and must stay
// inside it. `out` receives that path, with '/' between its components.
std::string outputProblem(uint16_t dirName, uint16_t fileName, std::string& out) {
    uint8_t path[outputPathSize];
    DirectoryView dir = {directoryBytes.data()};
    const char* tooLong = "its stored path is longer than the extractor can write";
    uint16_t n = upcaseCopy(dir, dirName, path, maxStoredPath);
    if (n == copyTooLong) return tooLong;
    uint16_t m = upcaseCopy(dir, fileName, path + n, uint16_t(maxStoredPath - n));
    if (m == copyTooLong) return tooLong;
    if (!front::componentsSafe(path, 0, uint8_t(n + m), true))
        return "its stored name leads out of the destination";
    out.assign(reinterpret_cast<const char*>(path), n + m);
    std::replace(out.begin(), out.end(), '\\', '/');
    return "";
}

std::vector<std::string> inputPaths;

// The files to store, as korval a would take them: every name checked.
struct Inputs {
    std::vector<pack::InputFile> files;
    std::vector<std::string> problems; // of names that cannot be stored
    std::vector<std::string> leftOut;  // the stored paths of files with such names
};

Inputs scan(bool dos, bool leaveOut) {
    pack::InputScan s = pack::scanInputs(inputPaths, dos, "");
    Inputs in;
    in.problems = s.unstorable;
    in.problems.insert(in.problems.end(), s.problems.begin(), s.problems.end());
    for (const pack::StoredNameProblem& p : pack::findStoredNameProblems(s.files)) {
        in.problems.push_back(p.text);
        in.leftOut.push_back(s.files[p.file].dirName + s.files[p.file].name);
    }
    in.files = leaveOut ? pack::withoutUnstorable(s.files) : s.files;
    return in;
}

// Why no archive of `files` behind `stub` can be made at `level`, or "".
std::string refusal(const std::vector<pack::InputFile>& files, const char* stub, int level) {
    try {
        pack::checkArchiveFits(web::MappedFile(stub).size(), files, level);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

extern "C" {

// Opens the archive at `path` and answers its listing: each file with its
// path, sizes and method as korval l shows them, and the path the extractor
// would write, or why it would refuse to; and why the files' entries cannot
// be as written, if they cannot.
EMSCRIPTEN_KEEPALIVE const char* korvalOpen(const char* path) {
    archive.reset();
    try {
        archive = std::make_unique<pack::Archive>(path);
    } catch (const std::exception& e) {
        return failure(e.what());
    }
    if (!buffers) buffers = std::make_unique<unpack::UnpackBuffers>();
    std::copy(archive->directory(), archive->directory() + archive->dirSize(),
              directoryBytes.begin());
    std::fill(directoryBytes.begin() + archive->dirSize(), directoryBytes.end(), 0);

    json.open('{').key("dirCrcRight").raw(archive->dirCrcRight() ? "true" : "false");
    json.key("damaged").str(describe(pack::layoutProblem(*archive)));
    json.key("size").num(double(archive->size())).key("target");
    const pack::Target* target = pack::targetOfArchive(*archive);
    json.str(target ? target->name : pack::customTarget);
    json.key("files").open('[');
    uint64_t packed = 0, unpacked = 0;
    for (size_t i = 0; i < archive->files().size(); i++) {
        const pack::ArchivedFile& f = archive->files()[i];
        uint64_t data = f.dataSize();
        packed += data;
        unpacked += f.unpackedSize;
        std::string out;
        std::string refused = outputProblem(f.dirNameAt, f.nameAt, out);
        json.open('{').key("path").str(pack::printableName(f.path));
        json.key("methodName").str(cli::methodName(f.method));
        json.key("packed").num(double(data)).key("unpacked").num(f.unpackedSize);
        json.key("ratio").str(cli::percent(data, f.unpackedSize));
        json.key("output").str(out).key("refused").str(refused).close('}');
    }
    json.close(']');
    json.key("packed").num(double(packed)).key("unpacked").num(double(unpacked));
    json.key("ratio").str(cli::percent(packed, unpacked));
    return json.close('}').done();
}

// The indices of the files that the extractor would take for the file
// pattern `spec`, with -r when `recurse` is set.
EMSCRIPTEN_KEEPALIVE const char* korvalSelect(const char* spec, int recurse) {
    static uint8_t tail[commandTailRoom];
    static front::RunState run;
    std::string word = spec;
    if (word.find_first_of(" \t\r") != std::string::npos ||
        !writeCommandTail(tail, reinterpret_cast<const uint8_t*>(word.data()), word.size()))
        return failure("a file pattern is one word of at most " +
                       std::to_string(commandTailMostText) + " characters");
    run.commandTail = tail;
    run.specWord = word.empty() ? 0 : 1;
    run.options.recurse = recurse != 0;
    run.directoryBuffer = {directoryBytes.data()};
    json.open('[');
    const std::vector<pack::ArchivedFile>& files = archive ? archive->files() : noFiles;
    for (size_t i = 0; i < files.size(); i++)
        if (front::selectDirectory(run, files[i].dirNameAt) &&
            front::matchFileName(run, files[i].nameAt))
            json.item().num(double(i));
    return json.close(']').done();
}

// Tests the files from `first` up to `end`, in archive order: answers the
// bytes they hold and those that fail, each as [index, what failed]. One call
// for many files: a call per file cost more than testing a small one.
EMSCRIPTEN_KEEPALIVE const char* korvalTestRange(int first, int end) {
    if (!archive) return failure("no archive is open");
    const std::vector<pack::ArchivedFile>& files = archive->files();
    uint64_t bytes = 0;
    json.open('{').key("failed").open('[');
    try {
        for (size_t i = size_t(first); i < size_t(end) && i < files.size(); i++) {
            std::string problem = describe(pack::fileProblem(*archive, files[i], *buffers));
            if (!problem.empty()) json.open('[').num(double(i)).item().str(problem).close(']');
            bytes += files[i].unpackedSize;
        }
    } catch (const std::exception& e) {
        json.done();
        return failure(e.what());
    }
    return json.close(']').key("bytes").num(double(bytes)).close('}').done();
}

std::unique_ptr<pack::FileDecoder> extracting;
std::string extractingProblem;

// Begins to hand file `index`'s bytes to the worker, which korvalExtractStep
// does a part at a time; answers why the extractor would not write the file.
EMSCRIPTEN_KEEPALIVE const char* korvalExtractStart(int index) {
    extracting.reset();
    if (!archive) return failure("no archive is open");
    const pack::ArchivedFile& f = archive->files().at(size_t(index));
    std::string out;
    extractingProblem = outputProblem(f.dirNameAt, f.nameAt, out);
    if (extractingProblem.empty())
        extracting = std::make_unique<pack::FileDecoder>(
            *archive, f, *buffers, [](const uint8_t* b, size_t n) { postPiece(b, n); });
    return json.open('{').key("problem").str(extractingProblem).close('}').done();
}

// Hands at least `atLeast` more bytes of the file on, or the rest; answers
// whether more are to come and, at the end, whether they are good, as the
// test tells.
EMSCRIPTEN_KEEPALIVE const char* korvalExtractStep(double atLeast) {
    bool more = false;
    if (extracting) {
        try {
            more = extracting->step(atLeast >= 0x1p63 ? unpack::StreamDecoder::toTheEnd
                                                      : uint64_t(atLeast));
            if (!more) extractingProblem = describe(extracting->problem());
        } catch (const std::exception& e) {
            extractingProblem = e.what();
        }
        if (!more) extracting.reset();
    }
    json.open('{').key("more").raw(more ? "true" : "false");
    return json.key("problem").str(extractingProblem).close('}').done();
}

// The paths that korval a would be given, one call each.
EMSCRIPTEN_KEEPALIVE void korvalClearInputs() { inputPaths.clear(); }
EMSCRIPTEN_KEEPALIVE void korvalAddInput(const char* path) { inputPaths.push_back(path); }

// The files korval a would store from the inputs behind `stub` at `level`,
// the names it would refuse, with the reasons, and why it would refuse the
// whole archive before packing (`refused`; `refusedLeftOut` with those
// names left out).
EMSCRIPTEN_KEEPALIVE const char* korvalScan(int dos, const char* stub, int level) {
    Inputs in = scan(dos != 0, false);
    json.open('{').key("files").open('[');
    uint64_t total = 0;
    for (const pack::InputFile& f : in.files) {
        json.open('{').key("path").str(f.dirName + f.name).key("size").num(double(f.size));
        json.close('}');
        total += f.size;
    }
    json.close(']').key("total").num(double(total)).key("problems").open('[');
    for (const std::string& p : in.problems) json.item().str(p);
    json.close(']').key("leftOut").open('[');
    for (const std::string& p : in.leftOut) json.item().str(p);
    json.close(']').key("refused").str(refusal(in.files, stub, level));
    json.key("refusedLeftOut").str(refusal(pack::withoutUnstorable(in.files), stub, level));
    return json.close('}').done();
}

// Why `name` cannot be a DOS self-extracting file's name, or "".
EMSCRIPTEN_KEEPALIVE const char* korvalDosNameProblem(const char* name) {
    return json.open('{')
        .key("problem")
        .str(describe(pack::dosProgramNameProblem(name)))
        .close('}')
        .done();
}

// Makes the self-extracting file `out` from the inputs behind the stub at
// `stub`, as korval a would at `level` (with --dos when `dos` is set).
// Names that cannot be stored refuse the whole archive, unless `leaveOut`
// is set, which leaves their files out.
EMSCRIPTEN_KEEPALIVE const char* korvalMake(const char* out, const char* stub, int level, int dos,
                                            int leaveOut) {
    try {
        Inputs in = scan(dos != 0, leaveOut != 0);
        if (!leaveOut && !in.problems.empty())
            return failure(std::to_string(in.problems.size()) +
                           (in.problems.size() == 1 ? " path cannot" : " paths cannot") +
                           " be stored");
        web::MappedFile stubFile(stub);
        pack::Bytes stubBytes(stubFile.data(), stubFile.data() + stubFile.size());
        pack::PackOptions po;
        po.level = level;
        po.threads = 1;
        po.progress = [](uint64_t done) { postProgress(double(done)); };
        po.fileDone = [](const pack::InputFile& f, int method, uint64_t entry) {
            cli::JsonWriter line;
            uint64_t data = pack::entryDataSize(method, entry);
            line.open('{').key("path").str(f.dirName + f.name).key("unpacked").num(double(f.size));
            line.key("packed").num(double(data));
            line.key("methodName").str(cli::methodName(method)).close('}');
            postFileDone(line.done());
        };
        pack::PackSummary s = pack::writeArchive(out, stubBytes, in.files, po);
        json.open('{').key("files").num(double(in.files.size()));
        json.key("unpacked").num(double(s.unpacked));
        json.key("size").num(double(s.archive));
        return json.close('}').done();
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

} // extern "C"
