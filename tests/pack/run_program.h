// Running korval and the extractor as programs, as a user would, with the
// shared process runner; and what they leave behind.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_process.h"

namespace packtest {

using ProgramRun = Ran;

// Runs `program` with `args` in the directory `cwd`, without standard input.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& cwd) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, cwd);
}
// The same with `input` sent through a pipe to its standard input.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& cwd, const std::string& input) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcessWithInput(argv, cwd, input);
}

#ifdef KORVAL_PATH
// korval as built, run in `cwd`.
inline ProgramRun korval(const std::vector<std::string>& args, const std::string& cwd = ".") {
    return runProgram(KORVAL_PATH, args, cwd);
}
// The same with `input` on its standard input.
inline ProgramRun korval(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& input) {
    return runProgram(KORVAL_PATH, args, cwd, input);
}
// korval as built, quoted as a word of a shell command.
inline std::string korvalWord() { return std::string("'") + KORVAL_PATH + "'"; }
// A copy of korval at `path` (its folder made where it is missing), to be run
// with what a test puts beside it; the path.
inline std::string korvalCopy(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(KORVAL_PATH, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}
#endif

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The relative paths of every file below `root`, sorted.
std::vector<std::string> filesBelow(const std::string& root);
// The names `dir` holds, links as they are, sorted.
std::vector<std::string> namesIn(const std::string& dir);
// The permission bits of the file at `path`.
mode_t modeOf(const std::string& path);

} // namespace packtest
