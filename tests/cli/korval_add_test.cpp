// korval a as a program while things happen around it: inputs that change as
// they are read, signals and a failing standard output half-way through, its
// threads as the system counts them, and the 4 GiB limit refused before
// anything is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "pack/pack_test_support.h"
#include "pack/run_program.h"

namespace {

using namespace packtest;

enum class Output { file, pipe, full };

struct Launch {
    std::vector<std::string> args;
    Output out = Output::file;
    std::vector<int> ignored = {}; // signals korval starts with ignored
    std::vector<int> cpus = {};    // the processors it may run on; empty for all
};

struct Running {
    pid_t pid = -1;
    int pipe = -1; // the read end of its standard output
    std::string err, out;
};

// Starts korval, its standard error and output in files of `logs`.
Running start(const TempDir& logs, const Launch& l) {
    Running r;
    r.err = logs / "err.txt";
    r.out = l.out == Output::full ? "/dev/full" : logs / "out.txt";
    std::vector<char*> argv = {const_cast<char*>(KORVAL_PATH)};
    for (const std::string& a : l.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (int c : l.cpus) CPU_SET(c, &cpus);
    int fds[2] = {-1, -1};
    if (l.out == Output::pipe && pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        int err = open(r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int out = fds[1] >= 0 ? fds[1] : open(r.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || out < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        if (fds[0] >= 0) close(fds[0]);
        for (int sig : l.ignored) signal(sig, SIG_IGN);
        if (!l.cpus.empty() && sched_setaffinity(0, sizeof cpus, &cpus) != 0) _exit(126);
        struct rlimit noCore = {0, 0}; // SIGQUIT ends it without a core file
        setrlimit(RLIMIT_CORE, &noCore);
        execv(KORVAL_PATH, argv.data());
        _exit(127);
    }
    if (fds[1] >= 0) close(fds[1]);
    r.pid = pid;
    r.pipe = fds[0];
    return r;
}

int finish(Running& r) {
    int status = 0;
    while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {}
    if (r.pipe >= 0) close(r.pipe);
    r.pipe = -1;
    return status;
}

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// inotify events on one path: the moment korval first reads an input, or
// creates a file in a directory.
class Watch {
  public:
    Watch(const std::string& path, uint32_t mask) : fd_(inotify_init1(IN_CLOEXEC)) {
        if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), mask) < 0)
            throw std::runtime_error("inotify " + path);
    }
    ~Watch() { close(fd_); }
    // The names of the events that come within `ms` milliseconds, or are
    // there already; empty when none came.
    std::vector<std::string> wait(int ms) {
        std::vector<std::string> names;
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return names;
        alignas(inotify_event) char events[4096];
        ssize_t n = read(fd_, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(events + at);
            names.push_back(e->len ? e->name : "");
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
        return names;
    }

  private:
    int fd_;
};

// Where korval's read of `path` stands, from /proc; -1 when it is not open.
long long readPosition(pid_t pid, const std::string& path) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string target = std::filesystem::canonical(path).string();
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(proc + "/fd", ec)) {
        std::error_code lec;
        if (std::filesystem::read_symlink(e.path(), lec).string() != target) continue;
        std::string info = str(readFile(proc + "/fdinfo/" + e.path().filename().string()));
        return std::atoll(info.c_str() + info.find("pos:") + 4);
    }
    return -1;
}

// Files in `dir` (not below it) whose names korval gives its temporary files.
std::vector<std::string> temporaryFiles(const std::string& dir) {
    std::vector<std::string> v;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.find(".korval-") != std::string::npos) v.push_back(n);
    }
    return v;
}

// At -9 with one thread korval reads in step with a slow parse.
const std::vector<std::string> slowly = {"-9", "--threads", "1"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An input of several megabytes and an old archive to replace, for korval a
// with `options`.
struct Packing {
    TempDir t;
    Bytes input;
    std::vector<std::string> args;
    Packing(size_t size, const std::vector<std::string>& options) : input(prose(size, 3)) {
        t.write("src/BIG", input);
        t.write("arch/x.exe", emptyArchive("old"));
        args = std::vector<std::string>{"a"} + options +
               std::vector<std::string>{archive(), t / "src"};
    }
    std::string archive() const { return t / "arch/x.exe"; }
    // The old archive as it was, and nothing else beside it.
    void expectOldArchiveAlone() const {
        EXPECT_EQ(readFile(archive()), emptyArchive("old"));
        EXPECT_EQ(temporaryFiles(t / "arch"), std::vector<std::string>{});
    }
};

struct Change {
    const char* what;
    void (*make)(const std::string& path, size_t size);
    size_t (*keptSize)(size_t size); // what --allow-changes keeps
    bool keptAsItWas;                // and whether that is the input before the change
};

const Change changes[] = {
    {"rewritten",
     [](const std::string& path, size_t size) {
         Bytes other = prose(size, 99);
         int fd = open(path.c_str(), O_WRONLY);
         ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
         close(fd);
     },
     [](size_t size) { return size; }, false},
    {"shrunk",
     [](const std::string& path, size_t size) {
         ASSERT_EQ(truncate(path.c_str(), off_t(size / 2)), 0);
     },
     [](size_t size) { return size / 2; }, true},
    {"grown",
     [](const std::string& path, size_t) {
         int fd = open(path.c_str(), O_WRONLY | O_APPEND);
         Bytes more = prose(100000, 98);
         ASSERT_EQ(write(fd, more.data(), more.size()), ssize_t(more.size()));
         close(fd);
     },
     [](size_t size) { return size; }, true},
};

struct Ended {
    int status;
    std::string err;
};

// Starts korval on `p`, stops it once it has begun to read the input and
// before it is half through, makes the change and lets it go on.
Ended packWhileChanging(Packing& p, const Change& c) {
    const std::string input = p.t / "src/BIG";
    Watch reads(input, IN_ACCESS);
    TempDir logs;
    Running r = start(logs, {p.args});
    bool read = !reads.wait(20000).empty();
    kill(r.pid, SIGSTOP);
    int status = 0;
    waitpid(r.pid, &status, WUNTRACED);
    long long at = readPosition(r.pid, input);
    if (read && at >= 0 && size_t(at) < p.input.size() / 2) c.make(input, p.input.size());
    kill(r.pid, SIGCONT);
    status = finish(r);
    EXPECT_TRUE(read && at >= 0 && size_t(at) < p.input.size() / 2)
        << "korval was not stopped half-way through its input: at " << at;
    return {status, str(readFile(r.err))};
}

class ChangingInput : public testing::TestWithParam<Change> {};

TEST_P(ChangingInput, LeavesTheOldArchive) {
    Packing p(6000000, slowly + std::vector<std::string>{"-q"});
    Ended e = packWhileChanging(p, GetParam());
    EXPECT_EQ(describe(e.status), "exit 1");
    EXPECT_EQ(e.err, "korval: " + p.t / "src/BIG" + ": changed while it was read\n");
    p.expectOldArchiveAlone();
}

TEST_P(ChangingInput, IsKeptAsReadWhenChangesAreAllowed) {
    Packing p(6000000, slowly + std::vector<std::string>{"-q", "--allow-changes"});
    Ended e = packWhileChanging(p, GetParam());
    EXPECT_EQ(describe(e.status), "exit 0") << e.err;
    EXPECT_EQ(e.err, "korval: warning: " + p.t / "src/BIG" +
                         ": changed while it was read; the archive keeps the bytes read\n");
    ProgramRun test = korval({"t", p.archive()}, p.t.path());
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    ASSERT_EQ(korval({"x", "-q", p.archive(), p.t / "out"}, p.t.path()).exitCode, 0);
    Bytes kept = readFile(p.t / "OUT/BIG");
    const size_t want = GetParam().keptSize(p.input.size());
    ASSERT_EQ(kept.size(), want);
    // What it read before the change is the input as it was, at least the
    // first read, which it was stopped after.
    const size_t before = GetParam().keptAsItWas ? want : 262144;
    EXPECT_TRUE(std::equal(kept.begin(), kept.begin() + std::ptrdiff_t(before), p.input.begin()));
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangingInput, testing::ValuesIn(changes),
                         [](const testing::TestParamInfo<Change>& i) { return i.param.what; });

struct Ending {
    int signal;
    const char* name;
};

class EndingSignal : public testing::TestWithParam<Ending> {};

// Sent once the temporary file is there: the signal ends korval as it
// would have, after the file is removed.
TEST_P(EndingSignal, LeavesNoTemporaryFile) {
    Packing p(4000000, slowly + std::vector<std::string>{"-q"});
    Watch created(p.t / "arch", IN_CREATE);
    TempDir logs;
    Running r = start(logs, {p.args});
    std::vector<std::string> names = created.wait(20000);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find(".korval-"), std::string::npos) << names[0];
    kill(r.pid, GetParam().signal);
    EXPECT_EQ(describe(finish(r)), std::string("signal ") + strsignal(GetParam().signal))
        << str(readFile(r.err));
    p.expectOldArchiveAlone();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignal,
    testing::Values(Ending{SIGHUP, "HUP"}, Ending{SIGINT, "INT"}, Ending{SIGQUIT, "QUIT"},
                    Ending{SIGTERM, "TERM"}, Ending{SIGPIPE, "PIPE"}, Ending{SIGALRM, "ALRM"},
                    Ending{SIGUSR1, "USR1"}, Ending{SIGUSR2, "USR2"}, Ending{SIGXCPU, "XCPU"},
                    Ending{SIGXFSZ, "XFSZ"}, Ending{SIGVTALRM, "VTALRM"}, Ending{SIGPROF, "PROF"},
                    Ending{SIGABRT, "ABRT"}),
    [](const testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

// As under nohup: a signal that korval started with ignored stays ignored.
TEST(IgnoredSignal, StaysIgnored) {
    Packing p(4000000, slowly + std::vector<std::string>{"-q"});
    Watch created(p.t / "arch", IN_CREATE);
    TempDir logs;
    Running r = start(logs, {p.args, Output::file, {SIGHUP}, {}});
    ASSERT_FALSE(created.wait(20000).empty());
    kill(r.pid, SIGHUP);
    EXPECT_EQ(describe(finish(r)), "exit 0") << str(readFile(r.err));
    EXPECT_EQ(korval({"t", p.archive()}, p.t.path()).exitCode, 0);
}

// SIGKILL leaves the temporary file beside an archive that is packed from
// its own folder: the next run says so, and packs neither that file nor the
// archive it replaces.
TEST(KilledRun, LeftoverIsNamedAndNotPacked) {
    TempDir t;
    t.write("src/BIG", prose(4000000, 3));
    t.write("src/x.exe", emptyArchive("old")); // an archive, which korval a replaces
    const std::vector<std::string> paths = {t / "src/x.exe", t / "src"};
    {
        Watch created(t / "src", IN_CREATE);
        TempDir logs;
        Running r = start(logs, {std::vector<std::string>{"a", "-q"} + slowly + paths});
        ASSERT_FALSE(created.wait(20000).empty());
        kill(r.pid, SIGKILL);
        EXPECT_EQ(describe(finish(r)), "signal Killed");
    }
    std::vector<std::string> left = temporaryFiles(t / "src");
    ASSERT_EQ(left.size(), 1u);

    ProgramRun again = korval(std::vector<std::string>{"a", "-q"} + paths, t.path());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "korval: warning: " + t / "src/" + left[0] +
                             ": a temporary file left by a korval a that was cut short; not "
                             "packed\n"
                             "korval: warning: " +
                             t / "src/x.exe" + ": the archive being written; left out\n");
    ProgramRun list = korval({"l", t / "src/x.exe"}, t.path());
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find(" BIG\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" 1 file\n"), std::string::npos) << list.out;
}

struct Closing {
    const char* what;
    Output out;
    bool sigpipeIgnored;
    const char* ending;  // how korval ends
    const char* message; // what it says on standard error
};

class FailingOutput : public testing::TestWithParam<Closing> {};

// Once korval has shown its first line, nobody reads any more of what it
// prints: the run fails and the old archive stays.
TEST_P(FailingOutput, LeavesTheOldArchive) {
    const Closing& c = GetParam();
    Packing p(2000000, slowly);
    p.t.write("src/SMALL", prose(3000, 4)); // a line about the first file comes soon
    TempDir logs;
    Launch l = {p.args, c.out, {}, {}};
    if (c.sigpipeIgnored) l.ignored.push_back(SIGPIPE);
    Running r = start(logs, l);
    if (r.pipe >= 0) {
        char ch = 0;
        while (read(r.pipe, &ch, 1) == 1 && ch != '\n') {}
        close(r.pipe);
        r.pipe = -1;
    }
    EXPECT_EQ(describe(finish(r)), c.ending);
    EXPECT_NE(str(readFile(r.err)).find(c.message), std::string::npos) << str(readFile(r.err));
    p.expectOldArchiveAlone();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FailingOutput,
    testing::Values(Closing{"pipe_closed", Output::pipe, false, "signal Broken pipe", ""},
                    Closing{"pipe_closed_sigpipe_ignored", Output::pipe, true, "exit 1",
                            "korval: standard output: Broken pipe"},
                    Closing{"device_full", Output::full, false, "exit 1",
                            "korval: standard output: No space left on device"}),
    [](const testing::TestParamInfo<Closing>& i) { return std::string(i.param.what); });

struct ThreadCase {
    const char* what;
    std::vector<std::string> args;
    int cpus; // processors allowed, 0 for all
    int most;
    size_t size = 6000000; // of the input: 23 segments
};

class Threads : public testing::TestWithParam<ThreadCase> {};

// Counted from /proc while korval packs a file of many segments: the
// threads, korval's own first thread among them, never more than asked,
// and all of them put to work.
TEST_P(Threads, AreAtMostTheCountAsked) {
    const ThreadCase& c = GetParam();
    Launch l;
    if (c.cpus > 0) {
        cpu_set_t mine;
        ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE && int(l.cpus.size()) < c.cpus; cpu++)
            if (CPU_ISSET(cpu, &mine)) l.cpus.push_back(cpu);
        if (int(l.cpus.size()) < c.cpus) GTEST_SKIP() << "fewer processors than the case needs";
    }
    Packing p(c.size, std::vector<std::string>{"-9", "-q"} + c.args);
    l.args = p.args;
    TempDir logs;
    Running r = start(logs, l);
    const std::string tasks = "/proc/" + std::to_string(r.pid) + "/task";
    int most = 0, status = 0;
    while (waitpid(r.pid, &status, WNOHANG) == 0) {
        std::error_code ec;
        int n = 0;
        for (auto it = std::filesystem::directory_iterator(tasks, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            n++;
        most = std::max(most, n);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(describe(status), "exit 0") << str(readFile(r.err));
    EXPECT_EQ(most, c.most);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Threads,
    testing::Values(ThreadCase{"one", {"--threads", "1"}, 0, 1},
                    ThreadCase{"two", {"--threads", "2"}, 0, 2},
                    ThreadCase{"five", {"--threads", "5"}, 0, 5},
                    ThreadCase{"default_on_two_processors", {}, 2, 2},
                    ThreadCase{"five_on_two_processors", {"--threads", "5"}, 2, 5},
                    // Beyond one per segment a thread would only hold memory.
                    ThreadCase{"fifty_for_three_segments", {"--threads", "50"}, 0, 3, 700000}),
    [](const testing::TestParamInfo<ThreadCase>& i) { return std::string(i.param.what); });

struct Limit {
    const char* what;
    const char* level;
    std::vector<uint64_t> sizes; // of files A, B, ..., sparse
    const char* refused;         // the file named
    bool fileTooLarge;           // or else the archive
};

class FourGiB : public testing::TestWithParam<Limit> {};

// Stored, every entry's size is known: an archive that cannot fit is
// refused before a file is made beside it. At every level a file too large
// to hold is refused so.
TEST_P(FourGiB, IsRefusedBeforeAnythingIsWritten) {
    TempDir t;
    t.write("stub", elfStub(std::string(1000 - 120, 'S'))); // 1,000 bytes
    std::filesystem::create_directories(t / "arch");
    std::string name = "A";
    for (uint64_t size : GetParam().sizes) {
        t.write("src/" + name, {});
        ASSERT_EQ(truncate((t / "src/" + name).c_str(), off_t(size)), 0);
        name[0]++;
    }
    Watch created(t / "arch", IN_CREATE);
    ProgramRun r = runProgram(
        KORVAL_PATH,
        {"a", GetParam().level, "-q", "--stub", t / "stub", t / "arch/x.exe", t / "src"}, t.path());
    EXPECT_EQ(r.exitCode, 1);
    const std::string refused = "korval: " + t / "src/" + GetParam().refused;
    EXPECT_EQ(r.err, GetParam().fileTooLarge
                         ? refused + ": is 4 GiB or larger, more than an archive can hold\n" +
                               "korval: " + t / "arch/x.exe" +
                               " not written: 1 path cannot be stored\n"
                         : refused + ": the archive would grow past 4 GiB, beyond the 32-bit "
                                     "offsets it can hold\n");
    EXPECT_EQ(created.wait(0), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FourGiB,
    // The stub takes 1,000 bytes; the directory of two files in the root 24.
    testing::Values(
        Limit{"one_file_of_4_GiB_less_a_byte", "-0", {0xFFFFFFFFull}, "A", false},
        Limit{"a_file_that_starts_past_4_GiB", "-0", {2500000000ull, 2000000000ull, 0}, "C", false},
        Limit{"the_trailer_one_byte_past_4_GiB",
              "-0",
              {1000, (1ull << 32) - 1000 - 24 - (8 + 1000) - 8 - 4 + 1},
              "B",
              false},
        Limit{"a_file_of_4_GiB_stored", "-0", {1ull << 32}, "A", true},
        Limit{"a_file_of_4_GiB_packed_fastest", "-1", {1ull << 32}, "A", true},
        Limit{"a_file_of_4_GiB_packed_smallest", "-9", {10, 1ull << 32}, "B", true}),
    [](const testing::TestParamInfo<Limit>& i) { return std::string(i.param.what); });

} // namespace
