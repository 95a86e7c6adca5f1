// The extractor's entry on the host.
#include <csignal>
#include <cstdio>

#include "dos/host/host_start.h"
#include "front/extraction.h"

namespace {
front::RunState run;
}

int main(int argc, char** argv) {
    if (!hostSetCommandTail(argc, argv)) {
        std::fprintf(stderr, "molv: the arguments do not fit the 127 bytes of a DOS command line; "
                             "nothing extracted\n");
        return 0;
    }
    // A reader that goes away early (molv | head) must not end the extraction.
    std::signal(SIGPIPE, SIG_IGN);
    hostSetOwnPath(hostExecutablePath());
    front::runExtractor(run);
}
