// Running korval and the extractor as programs, as a user would.
#pragma once
#include <string>
#include <vector>

namespace packtest {

struct ProgramRun {
    int exitCode; // -1 when the program did not end normally
    std::string out, err;
};

// Runs `program` with `args` in the directory `cwd`, without standard input.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd);

// The relative paths of every file below `root`, sorted.
std::vector<std::string> filesBelow(const std::string& root);

} // namespace packtest
