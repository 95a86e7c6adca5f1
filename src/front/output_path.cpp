/*
 * Joins destination, stored directory and file name in outputPath and decides whether the result
 * may be created. buildOutputPrefix must run first for a directory entry and leaves prefixEnd,
 * storedStart and prefixState; appendFileName then puts one file name after another behind that
 * prefix. putOutputPath prints from the buffer or, when the path did not fit, from the source
 * texts.
 */
#include "front/output_path.h"

#include "dos/dos.h"
#include "front/console.h"
#include "front/selection.h"

namespace front {

using namespace dos;

namespace {

const uint8_t pathChars = outputPathSize - 1;

bool needsSeparator(uint8_t last, uint16_t n) { return n != 0 && last != ':' && last != '\\'; }

} // namespace

// "..\X" is refused at its backslash, where the length is 2 and both bytes are dots. With `last`
// unset, an unclosed tail such as "DOCS" is not judged by length or dots, since a file name may
// still extend it.
bool componentsSafe(const uint8_t* path, uint8_t from, uint8_t end, bool last) {
    uint8_t start = from;
    for (uint8_t p = from;; p++) {
        bool closes = p < end && path[p] == '\\';
        if (!closes && p < end) {
            if (path[p] == ':' || path[p] == '/') return false;
            continue;
        }
        if (closes || last) {
            uint8_t len = uint8_t(p - start);
            if (len == 0) return false;
            if (path[start] == '.' && (len == 1 || (len == 2 && path[start + 1] == '.')))
                return false;
        }
        if (!closes) return true;
        start = uint8_t(p + 1);
    }
}

namespace {

// Prints a word upper-cased as upcaseCopy would copy it; answers the count
// and leaves its last character in `last`.
template <class Source>
uint16_t putUpcased(RunState& run, Source from, uint16_t pos, uint8_t* last) {
    for (uint16_t n = 0;; n++) {
        uint8_t c = format::upcase(from[uint16_t(pos + n)]);
        if (format::endsName(c)) return n;
        putChar(run, c);
        *last = c;
    }
}

} // namespace

void buildOutputPrefix(RunState& run) {
    uint8_t* path = run.outputPath;
    run.prefixDirectory = run.pendingDirectory;
    // Set ahead of the copies, so that each early return below for lack of room leaves this state.
    run.prefixState = pathTooLong;
    run.storedStart = 0;
    run.prefixEnd = 0;
    uint16_t n = upcaseCopy(run.commandTail, run.destinationWord, path, pathChars);
    if (n == copyTooLong) return;
    if (needsSeparator(n ? path[n - 1] : 0, n)) {
        // With 79 characters copied, the backslash would take the last byte and the NUL would land
        // at index 80, past the array.
        if (n == pathChars) return;
        path[n++] = '\\';
        path[n] = 0;
    }
    uint16_t count =
        upcaseCopy(run.directoryBuffer, run.pendingDirectory, path + n, uint16_t(pathChars - n));
    if (count == copyTooLong) return;
    uint8_t end = uint8_t(n + count);
    run.storedStart = uint8_t(n);
    run.prefixEnd = end;
    if (end >= pathChars) return;
    if (!componentsSafe(path, uint8_t(n), end, false)) {
        run.prefixState = pathRefused;
        return;
    }
    run.prefixState = pathUsable;
    // A destination may separate its levels with '/' as DOS allows; stored
    // names hold none.
    for (uint8_t* at = path; at != path + end; at++) {
        // The separator becomes a NUL for the length of the call, so the one buffer serves for
        // every level: "OUT\DOCS\" makes OUT, then OUT\DOCS.
        uint8_t c = *at;
        if (c != '\\' && c != '/') continue;
        *at = 0;
        dosMakeDirectory(path, run.storedStart);
        *at = c;
    }
}

PathState appendFileName(RunState& run, uint16_t fileName) {
    if (run.prefixState == pathTooLong) return pathTooLong;
    uint16_t count = upcaseCopy(run.directoryBuffer, fileName, run.outputPath + run.prefixEnd,
                                uint16_t(pathChars - run.prefixEnd));
    if (count == copyTooLong) return pathTooLong;
    // Tested only after the copy, so that the buffer holds the whole path for printing even when
    // it is refused.
    if (run.prefixState == pathRefused) return pathRefused;
    // Checked from storedStart, not prefixEnd: a prefix without a closing backslash joins the file
    // name, and "." followed by ".\X" forms a ".." that neither part shows alone.
    bool safe =
        componentsSafe(run.outputPath, run.storedStart, uint8_t(run.prefixEnd + count), true);
    return safe ? pathUsable : pathRefused;
}

void putOutputPath(RunState& run, uint16_t fileName, PathState state) {
    if (state != pathTooLong) {
        putString(run, run.outputPath + (run.options.namesOnly ? run.prefixEnd : 0));
        return;
    }
    uint8_t last = 0;
    if (!run.options.namesOnly) {
        uint16_t n = putUpcased(run, run.commandTail, run.destinationWord, &last);
        if (needsSeparator(last, n)) putChar(run, '\\');
        // prefixDirectory, because extractionPass has cleared pendingDirectory by now.
        putUpcased(run, run.directoryBuffer, run.prefixDirectory, &last);
    }
    putUpcased(run, run.directoryBuffer, fileName, &last);
}

} // namespace front
