#include "format/directory.h"

namespace format {

namespace {

// Behind the NUL of the string at pos, or 0 when the string does not end
// before `end`.
uint16_t stringEnd(const DirectoryView& dir, uint16_t pos, uint16_t end) {
    for (; pos < end; pos++)
        if (dir[pos] == 0) return uint16_t(pos + 1);
    return 0;
}

} // namespace

bool directoryIsWellFormed(const DirectoryView& dir, uint16_t dirSize) {
    if (dirSize < firstEntry) return false;
    uint16_t entry = firstEntry;
    while (entry != dirSize) {
        if (dirSize - entry < smallestEntry) return false;
        uint16_t next = nextEntry(dir, entry);
        if (next <= entry || next > dirSize) return false;
        uint16_t record = stringEnd(dir, entryName(entry), next);
        if (record == 0) return false;
        for (;;) {
            if (record >= next) return false; // no closing zero
            if (dir[record] == 0) break;
            uint16_t behind = stringEnd(dir, record, next);
            if (behind == 0 || next - behind < dataOffsetSize) return false;
            record = uint16_t(behind + dataOffsetSize);
        }
        entry = next;
    }
    return true;
}

} // namespace format
