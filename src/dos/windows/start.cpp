// The Windows extractor's entry: there is no C runtime to call a main.
#include "dos/common/usage.h"
#include "dos/windows/console.h"
#include "dos/windows/kernel32.h"
#include "dos/windows/wide_text.h"
#include "dos/windows/windows_start.h"
#include "front/extraction.h"

using namespace dos::common;

using namespace dos::winhost;

namespace {

front::RunState run;

// The program's name as it was run, quotes left out, in UTF-8.
const char* programName(const char16_t* line, const char16_t* arguments) {
    static uint8_t name[1024];
    if (*line == '"') line++;
    size_t n = size_t(arguments - line);
    if (n > 0 && line[n - 1] == '"') n--;
    size_t bytes = wintext::utf8FromWide(line, n, name, sizeof name - 1);
    if (bytes == wintext::noRoom || bytes == 0) return "SFX";
    name[bytes] = 0;
    return reinterpret_cast<const char*>(name);
}

} // namespace

const uint8_t* dos::winhost::hostDestinationWord() { return run.commandTail + run.destinationWord; }

extern "C" [[noreturn]] void start() {
    const char16_t* line = GetCommandLineW();
    const char16_t* arguments = wintail::argumentsOf(line);
    // A request for help must never write files.
    switch (wintail::requestOf(arguments)) {
    case wintail::showHelp:
        consoleWriteText(usageLead, false);
        consoleWriteText(programName(line, arguments), false);
        consoleWriteText(usageText, false);
        ExitProcess(0);
    case wintail::showVersion: consoleWriteText(versionText, false); ExitProcess(0);
    default: break;
    }
    if (!hostSetCommandTail(arguments)) {
        consoleWriteText(tooLongText, true);
        ExitProcess(0);
    }
    hostSetOwnPath();
    front::runExtractor(run);
}
