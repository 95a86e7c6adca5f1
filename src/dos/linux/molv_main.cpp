#include "dos/linux/molv_main.h"

#include "dos/common/usage.h"
#include "dos/linux/host_start.h"
#include "dos/linux/system.h"
#include "front/extraction.h"

using namespace dos::common;

namespace dos::linuxhost {

namespace {

front::RunState run;

void say(int fd, const char* text) {
    unsigned n = 0;
    while (text[n] != 0) n++;
    for (unsigned at = 0; at < n;) {
        long w = sys::write(fd, text + at, n - at);
        if (w <= 0) return;
        at += unsigned(w);
    }
}

const char selfPath[] = "/proc/self/exe";

} // namespace

const char* ownFile(const char* execPath) {
    int fd = sys::openForReading(selfPath);
    if (fd < 0) return execPath;
    sys::close(fd);
    return selfPath;
}

void molvMain(int argc, const char* const* argv, const char* ownPath) {
    // A request for help must never write files.
    switch (helpRequested(argc - 1, argv + 1)) {
    case helpRequest:
        say(1, usageLead);
        say(1, argc > 0 ? argv[0] : "SFX");
        say(1, usageText);
        sys::exit(0);
    case versionRequest: say(1, versionText); sys::exit(0);
    case noHelpRequest: break;
    }
    if (!hostSetCommandTail(argc, argv)) {
        say(2, tooLongText);
        sys::exit(0);
    }
    sys::ignoreBrokenPipe();
    // Without a path of its own the run ends as on DOS when the program's
    // own file cannot be opened.
    hostSetOwnPath(ownPath != nullptr ? ownPath : "");
    front::runExtractor(run);
}

} // namespace dos::linuxhost
