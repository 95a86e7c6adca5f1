// The korval commands, each given the words behind its name.
#pragma once
#include <string>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

// Each returns the exit code; failures throw pack::Error or report and
// return non-zero.
int addCommand(const Args& args);
int listCommand(const Args& args);
int testCommand(const Args& args);
int extractCommand(const Args& args);

// Usage errors: printed with a hint to --help, exit code 2.
struct UsageError {
    std::string command;
    std::string message;
};

} // namespace cli
