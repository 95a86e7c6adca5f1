// A command's options, written once: the parser reads the command line from
// the same table that its help text is printed from.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "pack/error.h"

namespace cli {

using Args = std::vector<std::string>;

struct Option {
    char letter;         // -x; 0 for none
    const char* name;    // --name; nullptr for none
    const char* value;   // what follows it, as the help names it; nullptr for a flag
    const char* help;    // one line
    char lastLetter = 0; // -0 ... -9: every letter from `letter` to this one
};

struct Word;

struct Command {
    const char* name;
    const char* operands; // "ARCHIVE PATH...", as the usage line shows them
    const char* summary;  // one line, for korval's own list of commands
    const char* text;     // what the command does, in a few lines
    std::vector<Option> options;
    // Returns the exit code; failures throw pack::Error, UsageError among them.
    int (*run)(const std::vector<Word>& words);
};

// A word of the command line: an option with its value, or an operand
// (option == nullptr). Options may stand anywhere before "--"; the words
// keep their order, so that an option can act on the operands behind it.
struct Word {
    const Option* option;
    std::string text; // the operand, the option's value, or a flag as given
    // "--name" or "-l": whether this is that option.
    bool is(const std::string& spelling) const;
};

// Throws UsageError for an unknown option or a missing value. A word of
// one '-' alone is an operand (standard input or output).
std::vector<Word> parseWords(const Command& command, const Args& args);

// Whether --help or -h stands among the options.
bool helpAsked(const Args& args);

void printHelp(const Command& command, std::FILE* to);

// Usage errors: printed with a hint to --help, exit code 2. Caught before
// the other errors of korval, of which it is one.
struct UsageError : pack::Error {
    UsageError(const std::string& command, const std::string& message)
        : pack::Error(command.empty() ? message : command + ": " + message), command(command),
          message(message) {}
    std::string command;
    std::string message;
};

} // namespace cli
