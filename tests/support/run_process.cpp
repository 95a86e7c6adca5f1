/*
 * Runs a program as a child process in a given directory, with its standard streams on pipes. One
 * path feeds it input, gathers both outputs until they end and then reaps it for its exit code.
 * The other returns while the child still runs, normally stuck on a full output pipe, and leaves
 * draining and reaping to a later call of end().
 */
#include "support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// `input` null: standard input is /dev/null.
Ran run(const std::vector<std::string>& argv, const std::string& cwd, long fileSizeLimit,
        const std::string* input) {
    // Without input in[1] stays -1, and poll skips negative descriptors.
    int in[2] = {-1, -1}, out[2], err[2];
    if ((input != nullptr && pipe(in) != 0) || pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        int source = input != nullptr ? in[0] : open("/dev/null", O_RDONLY);
        if (source < 0) _exit(126);
        dup2(source, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(source), close(out[0]), close(out[1]), close(err[0]), close(err[1]);
        // While the child held this write end, its own standard input would never reach its end.
        if (input != nullptr) close(in[1]);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (fileSizeLimit >= 0) {
            rlimit limit = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            // Ignored signals stay ignored across execv, so a write beyond the limit fails with
            // EFBIG instead of killing the program.
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // No PATH search: argv[0] must be a path, and a relative one is taken from cwd.
        execv(args[0], args.data());
        _exit(127);
    }
    // As long as the parent held these write ends, the reads below would never see the end of the
    // output.
    close(out[1]), close(err[1]);
    size_t fed = 0;
    // A program that stops reading early closes the pipe: EPIPE here, no
    // signal. Set only after the fork, so that the program keeps its own.
    auto oldPipe = signal(SIGPIPE, SIG_IGN);
    if (input != nullptr) {
        close(in[0]);
        // A blocking write could wait on a child that itself waits for its output to be read.
        fcntl(in[1], F_SETFL, O_NONBLOCK);
        if (input->empty()) close(in[1]), in[1] = -1;
    }
    Ran r;
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        poll(fds, 3, -1);
        for (int i = 0; i < 2; i++) {
            // POLLHUP may come without POLLIN; the read then returns 0 and the descriptor is
            // closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
            } else {
                (i == 0 ? r.out : r.err).append(buf, size_t(n));
            }
        }
        // Any event counts, POLLERR too: once the reader is gone, the write fails with EPIPE and
        // this end is closed.
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            ssize_t n = write(fds[2].fd, input->data() + fed, input->size() - fed);
            if (n > 0) fed += size_t(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || fed == input->size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    if (fds[2].fd >= 0) close(fds[2].fd);
    signal(SIGPIPE, oldPipe);
    int status;
    waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

} // namespace

Ran runProcess(const std::vector<std::string>& argv, const std::string& cwd, long fileSizeLimit) {
    return run(argv, cwd, fileSizeLimit, nullptr);
}

Ran runProcessWithInput(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::string& input) {
    return run(argv, cwd, -1, &input);
}

Stalled startStalled(const std::vector<std::string>& argv, const std::string& cwd, int patienceMs) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    // A small pipe fills after little output, so the child soon blocks in its write.
    if (fcntl(out[0], F_SETPIPE_SZ, 4096) < 4096) throw std::runtime_error("F_SETPIPE_SZ");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    // Looks about once a millisecond until 4096 bytes wait unread; when patience runs out it
    // returns all the same.
    for (int waited = 0, held = 0; held < 4096 && waited < patienceMs; waited++) {
        ioctl(out[0], FIONREAD, &held);
        if (held < 4096) usleep(1000);
    }
    // The caller now owns the process and the read end, and end() releases both.
    return {pid, out[0]};
}

void Stalled::end() {
    char buf[4096];
    // Draining comes before waitpid, since a child blocked on the full pipe would never exit.
    while (read(out, buf, sizeof buf) > 0) {}
    close(out);
    int status;
    waitpid(pid, &status, 0);
}
