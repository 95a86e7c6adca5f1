/*
 * Matches the words of a command line against a command's table of options and prints the help
 * from the same table. parseWords looks each option up by letter or by name, with the help option
 * as a fallback for every command, and returns words that point to the table's entries. Commands
 * then ask Word::is which option they hold, so the Command has to outlive its words.
 */
#include "cli/options.h"

#include <algorithm>

namespace cli {

namespace {

const Option helpOption = {'h', "help", nullptr, "print this help and exit"};

bool hasLetter(const Option& o, char c) {
    // With lastLetter 0 the maximum is `letter` itself, so the range holds that one letter; '0'
    // with last letter '9' takes all ten digits.
    return o.letter != 0 && c >= o.letter && c <= std::max(o.letter, o.lastLetter);
}

const Option* byLetter(const Command& command, char c) {
    for (const Option& o : command.options)
        if (hasLetter(o, c)) return &o;
    return hasLetter(helpOption, c) ? &helpOption : nullptr;
}

const Option* byName(const Command& command, const std::string& name) {
    for (const Option& o : command.options)
        if (o.name != nullptr && name == o.name) return &o;
    return name == helpOption.name ? &helpOption : nullptr;
}

// "-x, --exclude PATTERN", as the help's left column shows an option.
std::string spelling(const Option& o) {
    std::string s;
    if (o.letter != 0) s = std::string("-") + o.letter;
    if (o.lastLetter != 0) s += std::string(" ... -") + o.lastLetter;
    if (o.name != nullptr) s += (s.empty() ? "--" : ", --") + std::string(o.name);
    if (o.value != nullptr) s += std::string(" ") + o.value;
    return s;
}

} // namespace

// An option with a range answers to each of its letters: is("-0") is true for a word given as -7.
bool Word::is(const std::string& s) const {
    if (option == nullptr) return false;
    if (s.size() > 2 && s.compare(0, 2, "--") == 0)
        return option->name && s.substr(2) == option->name;
    return s.size() == 2 && s[0] == '-' && hasLetter(*option, s[1]);
}

bool helpAsked(const Args& args) {
    for (const std::string& a : args) {
        // Words behind "--" are operands, so a file named -h can be given there.
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

std::vector<Word> parseWords(const Command& command, const Args& args) {
    std::vector<Word> words;
    bool options = true;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        // A lone "-" and an empty word are operands. Since `options` is tested first, a second
        // "--" is an operand as well.
        if (!options || a.size() < 2 || a[0] != '-') {
            words.push_back({nullptr, a});
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        // --name, --name=VALUE, -l, -lVALUE; one option per word.
        const Option* o;
        std::string value;
        bool attached;
        if (a[1] == '-') {
            size_t eq = a.find('=');
            // In "--threads=4" the sign is at 9, so the name is the 7 characters from 2 on, and
            // the value is "4".
            o = byName(command, a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2));
            attached = eq != std::string::npos;
            if (attached) value = a.substr(eq + 1);
        } else {
            o = byLetter(command, a[1]);
            attached = a.size() > 2;
            if (attached) value = a.substr(2);
            // A flag with more letters behind it, such as -vq, is reported as unknown, so the
            // "takes no value" error below is reached only by long names, as in --json=x.
            if (o != nullptr && o->value == nullptr && attached) o = nullptr; // no clusters
        }
        if (o == nullptr) throw UsageError{command.name, "unknown option '" + a + "'"};
        if (o->value == nullptr) {
            if (attached)
                throw UsageError{command.name, a.substr(0, a.find('=')) + " takes no value"};
            // A flag keeps the word as given, from which takeLevel reads its digit.
            words.push_back({o, a});
            continue;
        }
        // "--threads=" counts as attached, with an empty value. Otherwise the next word is the
        // value, even one that begins with '-', and is skipped as a word of its own.
        if (!attached) {
            if (i + 1 == args.size())
                throw UsageError{command.name, a + " needs " + std::string(o->value)};
            value = args[++i];
        }
        words.push_back({o, value});
    }
    return words;
}

void printHelp(const Command& command, std::FILE* to) {
    std::fprintf(to, "usage: korval %s%s %s\n\n%s", command.name,
                 command.options.empty() ? "" : " [OPTIONS]", command.operands, command.text);
    std::vector<const Option*> all;
    for (const Option& o : command.options) all.push_back(&o);
    all.push_back(&helpOption);
    size_t width = 0;
    for (const Option* o : all) width = std::max(width, spelling(*o).size());
    std::fprintf(to, "\noptions:\n");
    for (const Option* o : all)
        std::fprintf(to, "  %-*s  %s\n", int(width), spelling(*o).c_str(), o->help);
    std::fprintf(to, "\nexit status: 0 success, 1 failure (told on standard error), 2 a command\n"
                     "line that korval does not understand\n");
}

} // namespace cli
