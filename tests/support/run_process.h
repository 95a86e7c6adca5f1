// Runs a program as a user would, in a chosen directory, and captures what
// it prints and its exit code.
#pragma once
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct Ran {
    std::string out, err;
    int exitCode = -1; // 128 + the signal when one ended it
};

// argv[0] is the program's path. Standard input is /dev/null. With
// `fileSizeLimit` set, no file can grow beyond it: a write that would fails
// with EFBIG, as on a full disk (SIGXFSZ is ignored).
Ran runProcess(const std::vector<std::string>& argv, const std::string& cwd,
               long fileSizeLimit = -1);
// The same with `input` on its standard input, through a pipe.
Ran runProcessWithInput(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::string& input);

// A program started in `cwd`, standard input /dev/null, whose standard output
// is a pipe of one page: back once that page is full (or `patienceMs` have
// passed), with the program waiting to write more. end() reads the rest and
// waits for the program to end.
struct Stalled {
    int pid, out;
    void end();
};
Stalled startStalled(const std::vector<std::string>& argv, const std::string& cwd, int patienceMs);
