// korval: makes self-extracting archives, and lists, tests and extracts them.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cli/commands.h"
#include "cli/report_text.h"
#include "pack/error.h"

namespace {

// A command can be found, helped and run only if it stands here, and the order is the one in which
// the usage text and the error messages name them. The table holds addresses alone, so it does not
// depend on the commands being constructed first.
const cli::Command* const commands[] = {
    &cli::addCommand,  &cli::updateCommand,  &cli::deleteCommand, &cli::listCommand,
    &cli::testCommand, &cli::extractCommand, &cli::restubCommand, &cli::targetsCommand};

// Only the exact name matches, with no abbreviations; nullptr for any other, which callers turn
// into a UsageError.
const cli::Command* findCommand(const std::string& name) {
    for (const cli::Command* c : commands)
        if (name == c->name) return c;
    return nullptr;
}

std::string commandNames() {
    std::string names;
    for (const cli::Command* c : commands)
        names += std::string(names.empty() ? "" : ", ") + c->name;
    return names;
}

void printUsage(std::FILE* to) {
    std::fprintf(to, "usage: korval COMMAND [OPTIONS] ARCHIVE ...\n"
                     "\n"
                     "Makes self-extracting archives for the molv extractor, and lists, tests and\n"
                     "extracts them.\n"
                     "\n"
                     "commands:\n");
    for (const cli::Command* c : commands) {
        // Name and operands are joined first, so that the padding to 32 columns covers both. A
        // longer text is not cut but pushes its summary to the right.
        std::string line = std::string(c->name) + " " + c->operands;
        std::fprintf(to, "  %-32s %s\n", line.c_str(), c->summary);
    }
    // These two are no entries of the table, as runCommand answers them itself, so their lines are
    // written by hand.
    std::fprintf(to, "  %-32s %s\n", "help [COMMAND]", "print this, or the options of COMMAND");
    std::fprintf(to, "  %-32s %s\n", "-V, --version", "print korval's version");
    std::fprintf(to, "\n"
                     "ARCHIVE - is standard input for l, t, x and restub, standard output for\n"
                     "a; restub's OUT - is standard output. u and d take a file, which they\n"
                     "replace. Run 'korval help COMMAND' for the options of a command.\n"
                     "\n"
                     "exit status: 0 success, 1 failure (told on standard error), 2 a command\n"
                     "line that korval does not understand\n");
}

// The words that stand for no table entry are tried first, then the table. Returns the exit
// status, and leaves errors to main as exceptions.
int runCommand(const std::string& name, const cli::Args& args) {
    if (name == "--help" || name == "-h" || (name == "help" && args.empty())) {
        printUsage(stdout);
        return 0;
    }
    if (name == "--version" || name == "-V") {
        std::printf("korval %s\n", KORVAL_VERSION);
        return 0;
    }
    if (name == "help") {
        // args[0] exists here: "help" without arguments was answered above.
        const cli::Command* c = findCommand(args[0]);
        if (c == nullptr || args.size() > 1)
            throw cli::UsageError{"help", "give one COMMAND: " + commandNames()};
        cli::printHelp(*c, stdout);
        return 0;
    }
    const cli::Command* c = findCommand(name);
    // The empty command makes main give the general hint, 'korval help', as there is no command
    // whose help could be named.
    if (c == nullptr) throw cli::UsageError{"", "unknown command '" + name + "'"};
    // Comes before parsing, so that "korval l --bogus --help" prints the help instead of failing
    // on the unknown option.
    if (cli::helpAsked(args)) {
        cli::printHelp(*c, stdout);
        return 0;
    }
    const std::vector<cli::Word> words = cli::parseWords(*c, args);
    // -h among other letters (-qh) asks for help as alone.
    for (const cli::Word& w : words)
        if (w.is("--help")) {
            cli::printHelp(*c, stdout);
            return 0;
        }
    return c->run(words);
}

// A closed standard descriptor is held by /dev/null, open the wrong way for
// its use: left free, the first file korval opens would take its number and
// what is meant for standard output would go into that file.
void holdClosedStandardDescriptors() {
    // The numbers must be tried in rising order: open takes the lowest free one, so with those
    // below already held it lands on fd itself.
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
}

// What went to standard output must have arrived for korval to succeed.
int outputChecked(int status) {
    // Cleared so that an old error is not blamed on the output. If an earlier write failed but
    // this flush does not, errno stays 0 and EIO is reported in its place.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    cli::complain(std::string("standard output: ") + std::strerror(errno ? errno : EIO));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before anything that opens a file.
    holdClosedStandardDescriptors();
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: korval COMMAND [OPTIONS] ARCHIVE ...\n"
                     "commands: %s\n"
                     "Try 'korval help' for what each does, 'korval help COMMAND' for its "
                     "options.\n",
                     commandNames().c_str());
        return 2;
    }
    try {
        // The arguments are those behind the command's name. The command has finished before
        // outputChecked looks at the stream, so all that it printed is covered.
        return outputChecked(runCommand(argv[1], cli::Args(argv + 2, argv + argc)));
    } catch (const cli::UsageError& e) {
        // Uses the two parts of the error and not what(). For "korval l" this complains "l: give
        // an ARCHIVE", hints at 'korval help l' and returns 2.
        cli::complain(e.command + (e.command.empty() ? "" : ": ") + e.message);
        // "help" is no entry of the table, so 'korval help help' would itself be an error; it gets
        // the general hint.
        bool general = e.command.empty() || e.command == "help";
        std::fprintf(stderr, "Try 'korval help%s%s'.\n", general ? "" : " ",
                     general ? "" : e.command.c_str());
        return 2;
    } catch (const std::exception& e) {
        // What was reported before the failure goes out ahead of its message.
        std::fflush(stdout);
        cli::complain(e.what());
        return 1;
    }
}
