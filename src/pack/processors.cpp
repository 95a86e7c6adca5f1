/*
 * Counts the processors this process may run on, from its affinity mask on Linux and from the
 * standard library otherwise, and caches the answer.
 */
#include "pack/processors.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace pack {

namespace {

int askProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return int(std::thread::hardware_concurrency());
}

} // namespace

int processorsAvailable() {
    static const int n = askProcessors();
    return n > 0 ? n : 1;
}

} // namespace pack
