// The run: command line, banner, archive, one extraction pass for each file
// pattern, and the exit code.
#pragma once
#include <stdint.h>

#include "front/archive_directory.h"
#include "front/output_path.h"
#include "front/run_state.h"
#include "front/selection.h"

namespace front {

// Points the run at the system's command tail and buffers, and parses the tail.
void startRun(RunState& run);
// Start-up and every pass; false when start-up failed. The count of files
// extracted without error is left in filesExtracted.
bool extractArchive(RunState& run);
bool extractionPass(RunState& run);
bool extractFile(RunState& run, uint16_t fileName);

// One pass with another step for each selected file: `step` receives its
// fileName once the archive stands at its data and the directories of its
// entry are made. False from `step` ends the pass.
template <class Step> bool extractionPass(RunState& run, Step step) {
    return forEachSelectedFile(run, [&](const format::FileRecord& record) {
        seekArchive(run, dos::seekFromStart, int32_t(record.dataOffset));
        if (run.pendingDirectory != 0) {
            buildOutputPrefix(run);
            run.pendingDirectory = 0;
        }
        return step(record.fileName);
    });
}
[[noreturn]] void runExtractor(RunState& run);

} // namespace front
