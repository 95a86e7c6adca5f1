// korval a: creating an archive.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/commands.h"
#include "cli/format.h"
#include "dos/host/host_start.h"
#include "pack/archive_writer.h"
#include "pack/error.h"
#include "pack/input_files.h"
#include "pack/names.h"

namespace cli {

namespace {

const char addHelp[] =
    "usage: korval a [-0..-9] [--stub FILE] [--dos] [-q] [--threads N] [--allow-changes]\n"
    "                ARCHIVE PATH...\n"
    "\n"
    "Creates ARCHIVE: the extractor stub, then the files of every PATH. A directory\n"
    "contributes its contents, recursively, each file under its path relative to\n"
    "the directory; a file is stored under its own name. Names are stored in upper\n"
    "case. The same inputs always give the same bytes.\n"
    "\n"
    "options:\n"
    "  -0 ... -9      -0 stores, -1 packs fastest, -9 (the default) packs smallest\n"
    "  --stub FILE    the extractor to put in front (default: molv from\n"
    "                 " KORVAL_STUBS_FROM_BIN " relative to korval's directory, else\n"
    "                 from beside korval; korval tells which)\n"
    "  --dos          allow only DOS 8.3 names, and put the DOS extractor MOLV.EXE\n"
    "                 in front, looked up as molv is, unless --stub is given\n"
    "  -q             print nothing but errors\n"
    "  --threads N    run at most N threads (default: one per processor korval may\n"
    "                 run on); the archive is the same whatever N is\n"
    "  --allow-changes  a file that changes while it is read only gives a warning,\n"
    "                 and the archive keeps the bytes read (by default ARCHIVE is\n"
    "                 then not written)\n"
    "\n"
    "ARCHIVE is written under a temporary name beside it and renamed when complete:\n"
    "whatever fails, or ends korval, leaves an older ARCHIVE as it was.\n";

const uint64_t progressThreshold = 8 << 20;

// Bytes done of the total and the rate, on standard error, when it is a
// terminal and there is enough to wait for.
class Progress {
  public:
    Progress(uint64_t total, bool quiet)
        : total_(total), shown_(!quiet && isatty(STDERR_FILENO) && total >= progressThreshold),
          start_(std::chrono::steady_clock::now()), last_(start_) {}
    ~Progress() { clear(); }
    // Before other output to the terminal.
    void clear() {
        if (drawn_) std::fprintf(stderr, "\r%*s\r", 60, "");
        drawn_ = false;
    }
    void update(uint64_t done) {
        if (!shown_) return;
        auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        double seconds = std::chrono::duration<double>(now - start_).count();
        std::fprintf(stderr, "\rkorval: %.1f of %.1f MB (%d%%), %.1f MB/s   ", done / 1e6,
                     total_ / 1e6, int(done * 100 / total_),
                     seconds > 0 ? done / 1e6 / seconds : 0.0);
        drawn_ = true;
    }

  private:
    uint64_t total_;
    bool shown_, drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

pack::Bytes readStub(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw pack::Error(pack::systemError("the stub " + path));
    pack::Bytes b((std::istreambuf_iterator<char>(f)), {});
    if (f.bad()) throw pack::Error(pack::systemError("the stub " + path));
    if (b.empty()) throw pack::Error("the stub " + path + " is empty");
    return b;
}

// The directory of the running korval.
std::string ownDirectory() {
    std::string self = hostExecutablePath();
    size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

// An installed korval finds its stubs in their own directory, a built one
// beside itself.
std::string defaultStub(bool dos) {
    const std::string name = dos ? "MOLV.EXE" : "molv";
    const std::filesystem::path bin = ownDirectory();
    const std::filesystem::path places[] = {bin / KORVAL_STUBS_FROM_BIN, bin};
    for (const std::filesystem::path& dir : places) {
        std::string path = (dir / name).lexically_normal().string();
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    const std::string where = places[0].lexically_normal().string() + " or " + bin.string();
    throw pack::Error(
        std::string(dos ? "--dos: there is no DOS extractor " : "there is no extractor ") + name +
        " in " + where + "; name one with --stub FILE");
}

// What korval prints on standard output must arrive, or the archive is not
// made: a pipe closed early ends the run like any other failure.
void flushOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw pack::Error(pack::systemError("standard output"));
}

void warn(const std::string& text) { std::fprintf(stderr, "korval: warning: %s\n", text.c_str()); }

} // namespace

AddWords parseAddWords(const Args& args) {
    AddWords w;
    Args positional;
    bool options = true;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            w.help = true;
            return w;
        } else if (options && a.size() == 2 && a[0] == '-' && a[1] >= '0' && a[1] <= '9') {
            w.level = a[1] - '0';
        } else if (options && a == "--dos") {
            w.dos = true;
        } else if (options && a == "-q") {
            w.quiet = true;
        } else if (options && a == "--allow-changes") {
            w.allowChanges = true;
        } else if (options && (a == "--stub" || a == "--threads")) {
            if (i + 1 == args.size()) throw UsageError{"a", a + " needs a value"};
            const std::string& v = args[++i];
            if (a == "--stub") {
                w.stub = v;
            } else {
                char* end = nullptr;
                long n = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end != 0 || n < 1 || n > 1024)
                    throw UsageError{"a", "--threads takes a count from 1 to 1024"};
                w.threads = int(n);
            }
        } else if (options && a.size() > 1 && a[0] == '-') {
            throw UsageError{"a", "unknown option '" + a + "'"};
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2) throw UsageError{"a", "give an ARCHIVE and at least one PATH"};
    w.archive = positional[0];
    w.paths.assign(positional.begin() + 1, positional.end());
    return w;
}

int addCommand(const Args& args) {
    const AddWords w = parseAddWords(args);
    if (w.help) {
        std::fputs(addHelp, stdout);
        return 0;
    }
    const std::string& archive = w.archive;
    const bool quiet = w.quiet;
    std::string stub = w.stub;

    // Every name is checked before anything is written.
    pack::InputScan scan = pack::scanInputs(w.paths, w.dos, archive);
    std::vector<std::string> problems = scan.problems;
    for (const std::string& p : pack::storedNameProblems(scan.files)) problems.push_back(p);
    if (!problems.empty()) {
        for (const std::string& p : problems) std::fprintf(stderr, "korval: %s\n", p.c_str());
        throw pack::Error(archive + " not written: " + std::to_string(problems.size()) +
                          (problems.size() == 1 ? " path" : " paths") + " cannot be stored");
    }
    for (const std::string& p : scan.leftovers)
        warn(p + ": a temporary file left by a korval a that was cut short; not packed");
    if (stub.empty()) stub = defaultStub(w.dos);
    pack::Bytes stubBytes = readStub(stub);
    if (!quiet) {
        std::printf("stub: %s (%s bytes)\n", stub.c_str(), grouped(stubBytes.size()).c_str());
        flushOutput();
    }

    uint64_t total = 0;
    for (const pack::InputFile& f : scan.files) total += f.size;
    Progress progress(total, quiet);
    pack::PackOptions po;
    po.level = w.level;
    po.threads = w.threads;
    po.allowChanges = w.allowChanges;
    po.warning = [&](const std::string& text) {
        progress.clear();
        warn(text);
    };
    po.progress = [&](uint64_t done) { progress.update(done); };
    if (!quiet)
        po.fileDone = [&](const pack::InputFile& f, int method, uint64_t entry) {
            progress.clear();
            // The data behind the packed header, as korval l shows it.
            uint64_t data =
                entry - (method == 2 ? pack::method2HeaderSize : pack::storedHeaderSize);
            std::printf("  %-40s %12s -> %12s  %s\n", (f.dirName + f.name).c_str(),
                        grouped(f.size).c_str(), grouped(data).c_str(),
                        method == 2 ? "packed" : "stored");
            flushOutput();
        };
    if (!quiet)
        po.finished = [&](const pack::PackSummary& s) {
            progress.clear();
            std::printf("%s: %zu %s, %s bytes in %s bytes\n", archive.c_str(), scan.files.size(),
                        scan.files.size() == 1 ? "file" : "files", grouped(s.unpacked).c_str(),
                        grouped(s.archive).c_str());
            flushOutput();
        };
    pack::writeArchive(archive, stubBytes, scan.files, po);
    return 0;
}

} // namespace cli
