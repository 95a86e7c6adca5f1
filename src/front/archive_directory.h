// Finding the archive behind the program's own bytes and loading its
// directory, which the passes then walk in place (format/directory.h).
#pragma once
#include <stdint.h>

#include "dos/dos.h"
#include "front/run_state.h"

namespace front {

// The name opened when the system cannot give the program's own path.
extern const uint8_t defaultOwnName[13];

bool locateArchive(RunState& run);
bool loadDirectory(RunState& run);
void seekArchive(RunState& run, dos::SeekOrigin origin, int32_t offset);
bool readArchive(RunState& run, uint16_t count, uint16_t offset);

} // namespace front
