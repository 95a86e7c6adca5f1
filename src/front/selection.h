// Which directory entries and which of their files a file pattern takes.
#pragma once
#include <stdint.h>

#include "format/directory.h"
#include "format/names.h"
#include "front/run_state.h"

namespace front {

const uint16_t copyTooLong = 0xFFFF;

// Copies the text at `pos` of `from` (a command-tail word or a stored name) to
// `to`, upper-casing it: every byte from 0x61 up loses 0x20. The copy ends at
// the first byte not above 0x20, which becomes a NUL; the result is the count
// copied before it. At most `room` bytes are copied: a longer text leaves
// to[room] a NUL and answers copyTooLong.
template <class Source> uint16_t upcaseCopy(Source from, uint16_t pos, uint8_t* to, uint16_t room) {
    for (uint16_t n = 0;; n++) {
        uint8_t c = format::upcase(from[uint16_t(pos + n)]);
        if (format::endsName(c) || n == room) {
            to[n] = 0;
            return format::endsName(c) ? n : copyTooLong;
        }
        to[n] = c;
    }
}

struct SpecParts {
    uint8_t nameStart; // where the name part begins in specBuffer
    bool nameEmpty;
};

SpecParts prepareSpec(RunState& run);
bool selectDirectory(RunState& run, uint16_t dirName);
bool matchFileName(RunState& run, uint16_t fileName);

// Walks the directory for the current file pattern, in stored order:
// each selected entry becomes the pendingDirectory, and `visit` receives the
// record of each of its files that matches. False from `visit` ends the
// walk, which then answers false.
template <class Visit> bool forEachSelectedFile(RunState& run, Visit visit) {
    for (uint16_t entry = format::firstEntry; entry != run.dirSize;
         entry = format::nextEntry(run.directoryBuffer, entry)) {
        uint16_t dirName = format::entryName(entry);
        if (!selectDirectory(run, dirName)) continue;
        run.pendingDirectory = dirName;
        for (uint16_t at = format::firstRecord(run.directoryBuffer, entry);
             !format::recordsOver(run.directoryBuffer, at);) {
            format::FileRecord record = format::readRecord(run.directoryBuffer, at);
            at = record.next;
            if (matchFileName(run, record.fileName) && !visit(record)) return false;
        }
    }
    return true;
}

} // namespace front
