// Extracting a whole tree, as a user waits for it: the corpus packed by
// korval and run as its self-extracting file, beside tar with gzip, zstd and
// lz4 and unzip of the same tree. Every tool extracts into an emptied folder
// of a tmpfs, in paired rounds: each round runs every tool once, in an order
// that moves on by one each round, so that a slow moment of the machine
// falls on all of them. A run is the whole process, from fork to wait; the
// CPU time includes what it waited for (tar's gzip).
//
//   extract_bench [--runs N] [--into DIR] [--korval PATH] [CORPUS]
//
// DIR is a folder on a tmpfs (default /dev/shm); the archives are made there
// once, from CORPUS (default the shared corpus). PATH is the korval that
// packs, with the molv beside it as the extractor (default this build's), so
// that two builds can be compared.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char usage[] =
    "usage: extract_bench [--runs N] [--into TMPFS_DIR] [--korval PATH] [CORPUS]\n";

struct Tool {
    std::string name;
    std::vector<std::string> pack;           // run in the corpus; empty when made otherwise
    std::vector<std::string> extract;        // run in the emptied folder
    std::string needs = "";                  // a program that must be on PATH
    std::vector<double> wall = {}, cpu = {}; // seconds, one per round
    std::vector<double> ratio = {};          // wall against the reference's of the round
};

bool onPath(const std::string& program) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find(':', at);
        if (end == std::string::npos) end = path.size();
        if (end > at && access((path.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

double cpuOfChildren() {
    rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs `argv` in `cwd` with standard output on /dev/null; false when it
// could not run or ended by a signal. The exit code of a self-extracting
// file counts its files, so it is not looked at.
bool run(const std::vector<std::string>& argv, const std::string& cwd, double* wall, double* cpu) {
    double cpuBefore = cpuOfChildren();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *cpu = cpuOfChildren() - cpuBefore;
    return WIFEXITED(status) && WEXITSTATUS(status) != 126 && WEXITSTATUS(status) != 127;
}

// The count and total size of the regular files below `dir`.
std::pair<size_t, uintmax_t> treeSize(const std::string& dir) {
    size_t n = 0;
    uintmax_t bytes = 0;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) n++, bytes += e.file_size();
    return {n, bytes};
}

void emptied(const std::string& dir) {
    fs::remove_all(dir);
    fs::create_directory(dir);
}

std::string figure(std::vector<double> v, double scale, const char* format) {
    std::sort(v.begin(), v.end());
    char s[64];
    std::snprintf(s, sizeof s, format, v.front() * scale, v[v.size() / 2] * scale,
                  v.back() * scale);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 20;
    std::string into = "/dev/shm", corpus = KORVAL_CORPUS_DIR, korval = KORVAL_PATH;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--into" && i + 1 < argc)
            into = argv[++i];
        else if (a == "--korval" && i + 1 < argc)
            korval = fs::absolute(argv[++i]).string();
        else if (a[0] == '-')
            return std::fputs(usage, a == "--help" ? stdout : stderr), a == "--help" ? 0 : 2;
        else
            corpus = a;
    }
    corpus = fs::weakly_canonical(corpus).string();
    std::string work =
        (fs::path(into) / ("korval-extract-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(work);
    std::string out = work + "/out";

    std::vector<Tool> tools = {
        {"molv (self-extracting)", {}, {work + "/tree.sfx"}, ""},
        {"molv -s", {}, {work + "/tree.sfx", "-s"}, ""},
        {"tar -xzf",
         {"tar", "-czf", work + "/tree.tgz", "."},
         {"tar", "-xzf", work + "/tree.tgz"},
         "gzip"},
        {"tar -I zstd",
         {"tar", "-I", "zstd -19", "-cf", work + "/tree.tzst", "."},
         {"tar", "-I", "zstd", "-xf", work + "/tree.tzst"},
         "zstd"},
        {"tar -I lz4",
         {"tar", "-I", "lz4 -9", "-cf", work + "/tree.tlz4", "."},
         {"tar", "-I", "lz4", "-xf", work + "/tree.tlz4"},
         "lz4"},
        {"unzip",
         {"zip", "-q", "-r", "-9", work + "/tree.zip", "."},
         {"unzip", "-q", work + "/tree.zip"},
         "unzip"},
    };
    double wall, cpu;
    if (!run({korval, "a", "-q", work + "/tree.sfx", corpus}, corpus, &wall, &cpu)) {
        std::fprintf(stderr, "extract_bench: korval a failed\n");
        return 1;
    }
    std::erase_if(tools, [&](const Tool& t) {
        bool missing = !t.needs.empty() && (!onPath(t.needs) || !onPath(t.pack[0]));
        if (missing)
            std::printf("(%s left out: %s is not installed)\n", t.name.c_str(), t.needs.c_str());
        return missing || (!t.pack.empty() && !run(t.pack, corpus, &wall, &cpu));
    });

    // Each tool's tree once, checked against the corpus.
    auto expected = treeSize(corpus);
    for (Tool& t : tools) {
        emptied(out);
        if (!run(t.extract, out, &wall, &cpu) || treeSize(out) != expected) {
            std::fprintf(stderr, "extract_bench: %s did not give the corpus's %zu files\n",
                         t.name.c_str(), expected.first);
            return 1;
        }
    }

    size_t reference = 0; // tar -xzf, or else the first
    for (size_t i = 0; i < tools.size(); i++)
        if (tools[i].name == "tar -xzf") reference = i;
    for (int round = 0; round < runs; round++) {
        std::vector<double> walls(tools.size());
        for (size_t k = 0; k < tools.size(); k++) {
            Tool& t = tools[(round + k) % tools.size()];
            emptied(out);
            run(t.extract, out, &wall, &cpu);
            t.wall.push_back(wall);
            t.cpu.push_back(cpu);
            walls[(round + k) % tools.size()] = wall;
        }
        for (size_t i = 0; i < tools.size(); i++)
            tools[i].ratio.push_back(walls[i] / walls[reference]);
    }
    fs::remove_all(work);

    std::printf("Extracting %s (%zu files, %.1f MB) into %s, %d paired rounds\n\n", corpus.c_str(),
                expected.first, double(expected.second) / 1e6, into.c_str(), runs);
    std::printf("%-24s %26s %22s %24s\n", "", "wall ms: min median max", "CPU ms: min med max",
                ("to " + tools[reference].name + ": min med max").c_str());
    for (const Tool& t : tools)
        std::printf("%-24s %26s %22s %24s\n", t.name.c_str(),
                    figure(t.wall, 1e3, "%7.1f %7.1f %7.1f").c_str(),
                    figure(t.cpu, 1e3, "%6.1f %6.1f %6.1f").c_str(),
                    figure(t.ratio, 1, "%6.2f %6.2f %6.2f").c_str());
}
