// korval: makes self-extracting archives, and lists, tests and extracts them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cli/commands.h"
#include "pack/error.h"

namespace {

const char usage[] = "usage: korval COMMAND [OPTIONS] ARCHIVE ...\n"
                     "\n"
                     "Makes self-extracting archives for the molv extractor, and lists, tests and\n"
                     "extracts them.\n"
                     "\n"
                     "commands:\n"
                     "  a ARCHIVE PATH...         create ARCHIVE from files and directories\n"
                     "  l ARCHIVE                 list the files of ARCHIVE\n"
                     "  t ARCHIVE                 test every file of ARCHIVE\n"
                     "  x ARCHIVE [DEST] [SPEC...]  extract files as the extractor would\n"
                     "\n"
                     "  -V, --version             print korval's version\n"
                     "\n"
                     "Run 'korval COMMAND --help' for the options of a command.\n";

} // namespace

int main(int argc, char** argv) {
    std::string command = argc < 2 ? "" : argv[1];
    cli::Args args(argv + std::min(argc, 2), argv + argc);
    try {
        if (argc < 2) throw cli::UsageError{"", "no command given"};
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (command == "--version" || command == "-V") {
            std::printf("korval %s\n", KORVAL_VERSION);
            return 0;
        }
        if (command == "a") return cli::addCommand(args);
        if (command == "l") return cli::listCommand(args);
        if (command == "t") return cli::testCommand(args);
        if (command == "x") return cli::extractCommand(args);
        throw cli::UsageError{"", "unknown command '" + command + "'"};
    } catch (const cli::UsageError& e) {
        std::fprintf(stderr, "korval: %s%s%s\n", e.command.c_str(), e.command.empty() ? "" : ": ",
                     e.message.c_str());
        std::fprintf(stderr, "Try 'korval %s%s--help'.\n", e.command.c_str(),
                     e.command.empty() ? "" : " ");
        return 2;
    } catch (const pack::Error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "korval: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "korval: %s\n", e.what());
        return 1;
    }
}
