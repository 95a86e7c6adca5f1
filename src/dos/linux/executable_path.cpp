// The running program's path, for korval, which finds its stubs from it.
#include <climits>
#include <unistd.h>

#include "dos/linux/host_start.h"

namespace dos::linuxhost {

const char* hostExecutablePath() {
    static char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    path[n < 0 ? 0 : n] = 0;
    return path;
}

} // namespace dos::linuxhost
