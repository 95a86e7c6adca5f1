// Extracting as a user waits for it: the corpus packed by korval and run as
// its self-extracting file, beside tar with gzip, zstd and lz4 and unzip of
// the same files. Three scenes: the whole tree into an emptied folder; the
// corpus's largest file alone; and, with --crowded N, the tree into a folder
// that already holds N other names, where the extractor has to look each
// name up among them. Every tool extracts into a folder of a tmpfs, in
// paired rounds: each round runs every tool once, in an order that moves on
// by one each round, so that a slow moment of the machine falls on all of
// them. A run is the whole process, from fork to wait; the CPU time includes
// what it waited for (tar's gzip), the memory is the peak resident size of
// the largest process of the run.
//
//   extract_bench [--runs N] [--into DIR] [--korval PATH] [--extractor PATH]...
//                 [--crowded N] [CORPUS]
//
// DIR is a folder on a tmpfs (default /dev/shm); the archives are made there
// once, from CORPUS (default the shared corpus). PATH is the korval that
// packs, with the molv beside it as the extractor (default this build's).
// Each --extractor is another build of the extractor, run on the same
// archive moved onto it (korval restub), as a row of its own: two builds
// side by side in one run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char usage[] = "usage: extract_bench [--runs N] [--into TMPFS_DIR] [--korval PATH] "
                     "[--extractor PATH]... [--crowded N] [CORPUS]\n";

struct Tool {
    std::string name;
    std::vector<std::string> pack;           // run in the input folder; empty when made otherwise
    std::vector<std::string> extract;        // run in the output folder
    std::string needs = "";                  // a program that must be on PATH
    std::vector<double> wall = {}, cpu = {}; // seconds, one per round
    std::vector<double> ratio = {};          // wall against the reference's of the round
    long peakKb = 0;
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

struct Ran {
    double wall = 0, cpu = 0;
    long peakKb = 0;
};

// Runs `argv` in `cwd` with standard output on /dev/null; false when it
// could not run or ended by a signal. The exit code of a self-extracting
// file counts its files, so it is not looked at.
bool run(const std::vector<std::string>& argv, const std::string& cwd, Ran* ran = nullptr) {
    std::fflush(stdout); // else the child would write it again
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
    rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return false;
    if (ran != nullptr) {
        ran->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ran->cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                   double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
        ran->peakKb = use.ru_maxrss;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) != 126 && WEXITSTATUS(status) != 127;
}

// The count and total size of the regular files below `dir`, but the crowd.
const std::string crowdPrefix = "crowd-";
std::pair<size_t, uintmax_t> treeSize(const std::string& dir) {
    size_t n = 0;
    uintmax_t bytes = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::end(it); ++it) {
        if (it.depth() == 0 && it->path().filename().string().rfind(crowdPrefix, 0) == 0) continue;
        if (it->is_regular_file()) n++, bytes += it->file_size();
    }
    return {n, bytes};
}

// Empties `dir`, but for the crowd in it.
void emptied(const std::string& dir) {
    if (!fs::exists(dir)) fs::create_directory(dir);
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(crowdPrefix, 0) != 0) fs::remove_all(e.path());
}

void crowd(const std::string& dir, long names) {
    fs::create_directories(dir);
    for (long i = 0; i < names; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%07ld", crowdPrefix.c_str(), i);
        std::ofstream(dir + "/" + name);
    }
}

std::string figure(std::vector<double> v, double scale, const char* format) {
    std::sort(v.begin(), v.end());
    char s[64];
    std::snprintf(s, sizeof s, format, v.front() * scale, v[v.size() / 2] * scale,
                  v.back() * scale);
    return s;
}

struct Scene {
    std::string title;
    std::string input;    // the folder packed
    std::string out;      // the folder extracted into
    std::string archives; // the folder of its archives
};

// The tools of a scene, their archives made from its input.
std::vector<Tool> toolsFor(const Scene& s, const std::string& korval,
                           const std::vector<std::string>& extractors) {
    const std::string& work = s.archives;
    fs::create_directories(work);
    std::string sfx = work + "/tree.sfx";
    if (!run({korval, "a", "-q", sfx, s.input}, s.input)) {
        std::fprintf(stderr, "extract_bench: korval a failed\n");
        std::exit(1);
    }
    std::vector<Tool> tools = {{"molv (self-extracting)", {}, {sfx}, ""},
                               {"molv -s", {}, {sfx, "-s"}, ""}};
    for (size_t i = 0; i < extractors.size(); i++) {
        std::string moved = work + "/other" + std::to_string(i) + ".sfx";
        if (!run({korval, "restub", sfx, "--stub", extractors[i], moved}, work)) {
            std::fprintf(stderr, "extract_bench: korval restub onto %s failed\n",
                         extractors[i].c_str());
            std::exit(1);
        }
        tools.push_back({extractors[i] + " -s", {}, {moved, "-s"}, ""});
    }
    std::vector<Tool> peers = {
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
    tools.insert(tools.end(), peers.begin(), peers.end());
    std::erase_if(tools, [&](const Tool& t) {
        bool missing = !t.needs.empty() && (!onPath(t.needs) || !onPath(t.pack[0]));
        if (missing)
            std::printf("(%s left out: %s is not installed)\n", t.name.c_str(), t.needs.c_str());
        return missing || (!t.pack.empty() && !run(t.pack, s.input));
    });
    return tools;
}

void runScene(const Scene& s, std::vector<Tool> tools, int runs) {
    // Each tool's tree once, checked against the input.
    auto expected = treeSize(s.input);
    for (Tool& t : tools) {
        emptied(s.out);
        if (!run(t.extract, s.out) || treeSize(s.out) != expected) {
            std::fprintf(stderr, "extract_bench: %s did not give the %zu files of %s\n",
                         t.name.c_str(), expected.first, s.input.c_str());
            std::exit(1);
        }
    }
    size_t reference = 0; // tar -xzf, or else the first
    for (size_t i = 0; i < tools.size(); i++)
        if (tools[i].name == "tar -xzf") reference = i;
    for (int round = 0; round < runs; round++) {
        std::vector<double> walls(tools.size());
        for (size_t k = 0; k < tools.size(); k++) {
            size_t i = (round + k) % tools.size();
            Tool& t = tools[i];
            emptied(s.out);
            Ran r;
            run(t.extract, s.out, &r);
            t.wall.push_back(r.wall);
            t.cpu.push_back(r.cpu);
            t.peakKb = std::max(t.peakKb, r.peakKb);
            walls[i] = r.wall;
        }
        for (size_t i = 0; i < tools.size(); i++)
            tools[i].ratio.push_back(walls[i] / walls[reference]);
    }
    std::printf("%s: %zu files, %.1f MB, into %s, %d paired rounds\n\n", s.title.c_str(),
                expected.first, double(expected.second) / 1e6, s.out.c_str(), runs);
    std::printf("%-24s %26s %22s %24s %9s\n", "", "wall ms: min median max", "CPU ms: min med max",
                ("to " + tools[reference].name + ": min med max").c_str(), "peak MB");
    for (const Tool& t : tools)
        std::printf("%-24s %26s %22s %24s %9.1f\n", t.name.c_str(),
                    figure(t.wall, 1e3, "%7.1f %7.1f %7.1f").c_str(),
                    figure(t.cpu, 1e3, "%6.1f %6.1f %6.1f").c_str(),
                    figure(t.ratio, 1, "%6.2f %6.2f %6.2f").c_str(), double(t.peakKb) / 1024);
    std::printf("\n");
}

// The largest file below `corpus`.
fs::path largestFile(const std::string& corpus) {
    fs::path best;
    uintmax_t size = 0;
    for (auto& e : fs::recursive_directory_iterator(corpus))
        if (e.is_regular_file() && e.file_size() > size) best = e.path(), size = e.file_size();
    return best;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 20;
    long crowded = 0;
    std::string into = "/dev/shm", corpus = KORVAL_CORPUS_DIR, korval = KORVAL_PATH;
    std::vector<std::string> extractors;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--into" && i + 1 < argc)
            into = argv[++i];
        else if (a == "--korval" && i + 1 < argc)
            korval = fs::absolute(argv[++i]).string();
        else if (a == "--extractor" && i + 1 < argc)
            extractors.push_back(fs::absolute(argv[++i]).string());
        else if (a == "--crowded" && i + 1 < argc)
            crowded = std::max(0L, std::atol(argv[++i]));
        else if (a[0] == '-')
            return std::fputs(usage, a == "--help" ? stdout : stderr), a == "--help" ? 0 : 2;
        else
            corpus = a;
    }
    corpus = fs::weakly_canonical(corpus).string();
    std::string work =
        (fs::path(into) / ("korval-extract-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(work);

    Scene tree = {"Extracting the tree " + corpus, corpus, work + "/out", work + "/tree"};
    runScene(tree, toolsFor(tree, korval, extractors), runs);

    // The largest file on its own, in a folder of its own.
    fs::path big = largestFile(corpus);
    std::string single = work + "/single";
    fs::create_directories(single);
    fs::copy_file(big, single / big.filename());
    Scene one = {"Extracting one file, " + big.filename().string(), single, work + "/out",
                 work + "/one"};
    runScene(one, toolsFor(one, korval, extractors), runs);

    if (crowded > 0) {
        std::string out = work + "/crowded";
        crowd(out, crowded);
        Scene many = {"Extracting the tree among " + std::to_string(crowded) + " names", corpus,
                      out, work + "/many"};
        runScene(many, toolsFor(many, korval, extractors), std::max(1, runs / 4));
    }
    fs::remove_all(work);
}
