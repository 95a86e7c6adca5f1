// The Windows extractor's entry: there is no C runtime to call a main.
#include "dos/windows/console.h"
#include "dos/windows/kernel32.h"
#include "dos/windows/usage.h"
#include "dos/windows/windows_start.h"
#include "front/extraction.h"

namespace {
front::RunState run;
}

const uint8_t* hostDestinationWord() { return run.commandTail + run.destinationWord; }

extern "C" [[noreturn]] void start() {
    const char16_t* arguments = wintail::argumentsOf(GetCommandLineW());
    switch (wintail::requestOf(arguments)) {
    case wintail::showHelp: consoleWriteText(usageText, false); ExitProcess(0);
    case wintail::showVersion: consoleWriteText(versionText, false); ExitProcess(0);
    default: break;
    }
    if (!hostSetCommandTail(arguments)) {
        consoleWriteText("molv: the arguments do not fit the 127 bytes of a DOS command line; "
                         "nothing extracted\n",
                         true);
        ExitProcess(0);
    }
    hostSetOwnPath();
    front::runExtractor(run);
}
