/*
 * Drives a run from start-up to the exit code. Once the archive is located and its directory
 * loaded, a file pattern gets one walk of the directory, and for a selected file extractFile
 * completes the path, prints it, unpacks into it and reports the outcome. The steps share
 * RunState, and startRun must come first: it sets the buffers and options the others use.
 */
#include "front/extraction.h"

#include "dos/dos.h"
#include "format/directory.h"
#include "front/archive_directory.h"
#include "front/command_line.h"
#include "front/console.h"
#include "front/output_path.h"
#include "front/selection.h"

namespace front {

using namespace dos;

namespace {

const char* failureWord(unpack::UnpackStatus status) {
    switch (status) {
    case unpack::readFailed: return readFailedText;
    case unpack::writeFailed: return writeFailedText;
    default: return crcFailedText;
    }
}

} // namespace

void startRun(RunState& run) {
    run.commandTail = dosCommandTail();
    run.directoryBuffer = dosDirectoryBuffer();
    run.directoryBuffer.reach();
    run.unpack.inputBuffer = dosInputBuffer();
    run.unpack.outputWindow = dosOutputWindow();
    parseCommandTail(run);
}

bool extractFile(RunState& run, uint16_t fileName) {
    PathState path = appendFileName(run, fileName);
    if (run.options.oneLine) clearLine(run);
    putOutputPath(run, fileName, path);
    // This word stands until an unpack replaces it, so a refused path, one too long and a failed
    // create are all reported as Open.
    const char* word = openFailedText;
    uint16_t output;
    if (path == pathUsable && dosCreate(run.outputPath, run.storedStart, &output)) {
        unpack::UnpackResult r =
            unpack::unpackFile(run.archiveHandle, output, run.unpack, run.options.copyPacked);
        run.directoryBuffer.reach(); // unpackFile reached the input buffer in its place
        word = r.success ? nullptr : failureWord(unpack::unpackStatus(r));
        if (r.success) run.filesExtracted++;
        dosClose(output);
    }
    if (word == nullptr) {
        if (!run.options.oneLine) putString(run, reportDoneText);
        return true;
    }
    putString(run, word);
    putString(run, fileErrorText);
    run.anyFailed = true;
    return false;
}

bool extractionPass(RunState& run) {
    // True lets the walk go on; after a failure that happens only without stopOnError.
    return extractionPass(run, [&](uint16_t fileName) {
        return extractFile(run, fileName) || !run.options.stopOnError;
    });
}

bool extractArchive(RunState& run) {
    if (!locateArchive(run) || !loadDirectory(run)) return false;
    // A pass cut short answers false, so no later pattern is tried, yet the result is still true:
    // start-up succeeded.
    while (extractionPass(run) && nextSpecWord(run)) {}
    return true;
}

void runExtractor(RunState& run) {
    startRun(run);
    putString(run, bannerText);
    extractArchive(run);
    dosEndProgram(run.filesExtracted);
}

} // namespace front
