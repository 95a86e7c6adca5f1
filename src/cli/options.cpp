/*
 * Turns the words behind a command's name into a list of options and operands, and prints the
 * help, both from the command's own table of options. parseWords walks the arguments once and
 * hands a word of letters to takeLetters; both look options up in the table and then try the help
 * option, which all commands share. Each Word keeps a pointer into that table, so the Command must
 * outlive the words and its options must not change meanwhile. Any word that does not fit throws
 * UsageError with the command's name.
 */
#include "cli/options.h"

#include <algorithm>

namespace cli {

namespace {

const Option helpOption = {'h', "help", nullptr, "print this help and exit"};

// lastLetter is 0 for an ordinary option, and max then narrows the range to the one letter. With
// '0' and '9' every digit matches. An option without a letter matches nothing.
bool hasLetter(const Option& o, char c) {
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
    // The parts are added in the order letter, range, name, value, each only if present: "-0 ...
    // -9" for a range without a name, "--threads N" for a name without a letter.
    std::string s;
    if (o.letter != 0) s = std::string("-") + o.letter;
    if (o.lastLetter != 0) s += std::string(" ... -") + o.lastLetter;
    if (o.name != nullptr) s += (s.empty() ? "--" : ", --") + std::string(o.name);
    if (o.value != nullptr) s += std::string(" ") + o.value;
    return s;
}

// Advances i onto the value, so that the caller does not read it again as a word of its own. The
// value is taken whatever it looks like, even with a leading '-'. Call it only for an option whose
// value is not null, as the message is built from it.
std::string valueAfter(const Command& command, const Args& args, size_t& i,
                       const std::string& spelt, const Option& o) {
    if (i + 1 == args.size())
        throw UsageError{command.name, spelt + " needs " + std::string(o.value)};
    return args[++i];
}

// -l, -lVALUE, and letters together as getopt takes them: -qk is -q -k, and
// the first letter that takes a value takes the rest of the word, or else
// the next word. Each flag keeps its own spelling, "-k", as korval x hands
// the extractor's letters on one a word. Returns the last word taken.
size_t takeLetters(const Command& command, const Args& args, size_t i, std::vector<Word>& words) {
    const std::string& a = args[i];
    // With -q a flag and -l taking a value, "-qlfoo" gives -q and then -l with "foo", while "-ql
    // foo" takes "foo" from the next word and returns its index.
    for (size_t at = 1; at < a.size(); at++) {
        const Option* o = byLetter(command, a[at]);
        const std::string spelt = std::string("-") + a[at];
        if (o == nullptr) {
            // The whole word is quoted only when it holds more than the one letter: "-qz" gives
            // "unknown option '-z' in '-qz'".
            std::string in = a.size() > 2 ? " in '" + a + "'" : "";
            throw UsageError{command.name, "unknown option '" + spelt + "'" + in};
        }
        if (o->value == nullptr) {
            words.push_back({o, spelt});
            continue;
        }
        words.push_back(
            {o, at + 1 < a.size() ? a.substr(at + 1) : valueAfter(command, args, i, spelt, *o)});
        // The value used up the rest of the word, so no letters are left to read.
        break;
    }
    return i;
}

} // namespace

// Compares the option and not the typed text, so "--help" also matches a word given as -h. A
// letter matches anywhere in a range: is("-0") is true for -6 as well, and the text tells which it
// was.
bool Word::is(const std::string& s) const {
    if (option == nullptr) return false;
    if (s.size() > 2 && s.compare(0, 2, "--") == 0)
        return option->name && s.substr(2) == option->name;
    return s.size() == 2 && s[0] == '-' && hasLetter(*option, s[1]);
}

bool helpAsked(const Args& args) {
    for (const std::string& a : args) {
        // Behind "--" the words are operands, even one spelt --help.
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
        // A lone "-" and an empty word are too short to be options and become operands, as does
        // every word after "--".
        if (!options || a.size() < 2 || a[0] != '-') {
            words.push_back({nullptr, a});
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        if (a[1] != '-') {
            // The index comes back moved on if a value was taken from the next word; the loop's
            // own step then goes past it.
            i = takeLetters(command, args, i, words);
            continue;
        }
        // --name, --name=VALUE.
        size_t eq = a.find('=');
        // The name runs from behind the dashes to the '=': in "--threads=4" it is found at 9, so 7
        // characters are taken. Only the first '=' divides, and the value may hold more.
        const Option* o =
            byName(command, a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2));
        if (o == nullptr) throw UsageError{command.name, "unknown option '" + a + "'"};
        if (o->value == nullptr) {
            if (eq != std::string::npos)
                throw UsageError{command.name, a.substr(0, eq) + " takes no value"};
            words.push_back({o, a});
        } else if (eq != std::string::npos) {
            // "--name=" gives an empty value here and does not reach for the next word.
            words.push_back({o, a.substr(eq + 1)});
        } else {
            words.push_back({o, valueAfter(command, args, i, a, *o)});
        }
    }
    return words;
}

void printHelp(const Command& command, std::FILE* to) {
    std::fprintf(to, "usage: korval %s%s %s\n\n%s", command.name,
                 command.options.empty() ? "" : " [OPTIONS]", command.operands, command.text);
    std::vector<const Option*> all;
    for (const Option& o : command.options) all.push_back(&o);
    all.push_back(&helpOption);
    // The widest spelling is found before anything is printed, so that the help texts line up.
    size_t width = 0;
    for (const Option* o : all) width = std::max(width, spelling(*o).size());
    std::fprintf(to, "\noptions:\n");
    for (const Option* o : all)
        std::fprintf(to, "  %-*s  %s\n", int(width), spelling(*o).c_str(), o->help);
    std::fprintf(to, "Letters may share a word: -qk is -q -k.\n");
    std::fprintf(to, "\nexit status: 0 success, 1 failure (told on standard error), 2 a command\n"
                     "line that korval does not understand\n");
}

} // namespace cli
