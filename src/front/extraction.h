// The run: command line, banner, archive, one extraction pass per file
// specification, and the exit code.
#pragma once
#include <stdint.h>

#include "front/run_state.h"

namespace front {

// Points the run at the system's command tail and buffers, and parses the tail.
void startRun(RunState& run);
// Start-up and every pass; false when start-up failed. The count of files
// extracted without error is left in filesExtracted.
bool extractArchive(RunState& run);
bool extractionPass(RunState& run);
bool extractFile(RunState& run, uint16_t fileName);
[[noreturn]] void runExtractor(RunState& run);

} // namespace front
