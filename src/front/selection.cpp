#include "front/selection.h"

namespace front {

SpecParts prepareSpec(RunState& run) {
    // A word of the tail always fits: the buffer holds the whole tail.
    uint16_t n = upcaseCopy(run.commandTail, run.specWord, run.specBuffer, specBufferSize - 1);
    if (n == copyTooLong) n = specBufferSize - 1;
    uint8_t nameStart = 0;
    for (uint16_t p = n; p != 0; p--) {
        if (run.specBuffer[p - 1] == '\\') {
            nameStart = uint8_t(p);
            break;
        }
    }
    return {nameStart, run.specBuffer[nameStart] == 0};
}

bool selectDirectory(RunState& run, uint16_t dirName) {
    SpecParts spec = prepareSpec(run);
    if (spec.nameEmpty) return true;
    DirectoryView dir = run.directoryBuffer;
    if (spec.nameStart == 0) return dir[dirName] == 0 || run.options.recurse;
    // A directory part: the stored name must begin with it; a directory
    // further below is taken only under -r.
    for (uint8_t i = 0; i < spec.nameStart; i++)
        if (dir[uint16_t(dirName + i)] != run.specBuffer[i]) return false;
    return dir[uint16_t(dirName + spec.nameStart)] == 0 || run.options.recurse;
}

bool matchFileName(RunState& run, uint16_t fileName) {
    SpecParts spec = prepareSpec(run);
    if (spec.nameEmpty) return true;
    DirectoryView dir = run.directoryBuffer;
    const uint8_t* pattern = run.specBuffer + spec.nameStart;
    uint16_t s = fileName;
    for (;; pattern++) {
        uint8_t c = *pattern;
        uint8_t at = dir[s];
        if (c == 0) return at == 0;
        if (c == '*') {
            while (dir[s] != 0 && dir[s] != '.') s++;
        } else if (c == '?') {
            if (at != 0 && at != '.') s++;
        } else if (c == '.' && at == 0) {
            // a dot also matches the end of a name without extension
        } else if (at == c) {
            s++;
        } else {
            return false;
        }
    }
}

} // namespace front
