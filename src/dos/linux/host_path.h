// How a DOS path the user names reaches a host file: the destination.
#pragma once
#include <stddef.h>

namespace dos::linuxhost {

// Room enough for the host path of any destination the command tail holds.
const size_t hostPathRoom = 256;

// Both '\' and '/' separate components and a leading drive "X:" is dropped
// ("X:" alone is the current directory, "X:\" the root). Each component that
// exists is taken as it is; one that does not is matched against the names
// of its directory (dos/common/name_match.h), the first listed that answers;
// the first one that matches nothing, and everything behind it, stay as
// given. Links are followed: this is for the paths the user names. False
// when the result does not fit `room`.
bool hostPath(const char* dosPath, char* out, size_t room);

} // namespace dos::linuxhost
