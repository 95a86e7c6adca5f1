// How many processors korval may run on.
#pragma once

namespace pack {

// The processors in the affinity mask korval started with (so that taskset
// and container limits count), at least 1. Asked once.
int processorsAvailable();

} // namespace pack
