// The output path of a file: destination, stored directory name and stored
// file name, upper-cased, and the directories on the way.
#pragma once
#include <stdint.h>

#include "front/run_state.h"

namespace front {

enum PathState : uint8_t {
    pathUsable,
    pathRefused, // its stored part would leave the destination
    pathTooLong, // it does not fit outputPath, or leaves no room for a file name
};

// Stored names come from the archive and must not lead out of the
// destination: every component of [from, end) that a backslash closes, and
// the last one when `last` is set, must be non-empty, not "." or "..", and
// hold no ':' or '/'.
bool componentsSafe(const uint8_t* path, uint8_t from, uint8_t end, bool last);

// Builds the prefix of the pendingDirectory entry and creates its directory
// levels, unless the prefix is refused or too long.
void buildOutputPrefix(RunState& run);
// Places the file name behind the prefix; only a usable path is created.
PathState appendFileName(RunState& run, uint16_t fileName);
// Prints the path, or under -n the name, even when it did not fit.
void putOutputPath(RunState& run, uint16_t fileName, PathState state);

} // namespace front
