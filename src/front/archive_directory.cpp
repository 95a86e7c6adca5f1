#include "front/archive_directory.h"

namespace front {

const uint8_t defaultOwnName[13] = "MOLV.EXE";

namespace {

// The NUL-terminated name at `from` of the environment block, into the
// directory buffer from position 0, where it waits to be opened.
void copyEnvironmentName(DirectoryView to, uint16_t from) {
    uint16_t i = 0;
    for (; i < 0xFFFF; i++) {
        uint8_t c = dosEnvironmentByte(uint16_t(from + i));
        to[i] = c;
        if (c == 0) return;
    }
    to[i] = 0;
}

void copyDefaultName(DirectoryView to) {
    for (uint16_t i = 0; i < sizeof defaultOwnName; i++) to[i] = defaultOwnName[i];
}

// Places the name of the program's own file at directory buffer position 0.
void findOwnName(RunState& run) {
    DirectoryView dir = run.directoryBuffer;
    if (dosMajorVersion() < 3) return copyDefaultName(dir);
    // The environment strings end with an empty string: two zero bytes in a row.
    for (uint16_t p = 0; p < 0xFFFC; p++) {
        if (dosEnvironmentByte(p) != 0 || dosEnvironmentByte(uint16_t(p + 1)) != 0) continue;
        uint16_t count = uint16_t(dosEnvironmentByte(uint16_t(p + 2)) |
                                  dosEnvironmentByte(uint16_t(p + 3)) << 8);
        if (count != 1) break;
        return copyEnvironmentName(dir, uint16_t(p + 4));
    }
    copyDefaultName(dir);
}

} // namespace

void seekArchive(RunState& run, SeekOrigin origin, int32_t offset) {
    dosSeek(run.archiveHandle, origin, offset);
}

// A read that delivers fewer bytes than asked is a failure too: the rest of
// the run relies on complete bytes.
bool readArchive(RunState& run, uint16_t count, uint16_t offset) {
    uint16_t got;
    return dosRead(run.archiveHandle, run.directoryBuffer, offset, count, &got) && got == count;
}

bool locateArchive(RunState& run) {
    findOwnName(run);
    if (!dosOpen(run.directoryBuffer, 0, &run.archiveHandle)) return false;
    seekArchive(run, seekFromEnd, -4);
    if (!readArchive(run, 4, 0)) return false;
    uint32_t headerOffset = read32(run.directoryBuffer, 0);
    seekArchive(run, seekFromStart, int32_t(headerOffset));
    if (!readArchive(run, 8, 0)) return false;
    DirectoryView dir = run.directoryBuffer;
    if (dir[0] != 'X' || dir[1] != 'Q' || dir[2] != 'V' || dir[3] != 'A') return false;
    run.dirSize = read16(dir, 4);
    return true;
}

bool loadDirectory(RunState& run) {
    if (run.dirSize < firstEntry) return false;
    if (!readArchive(run, uint16_t(run.dirSize - firstEntry), firstEntry)) return false;
    return directoryIsWellFormed(run.directoryBuffer, run.dirSize);
}

namespace {

// Behind the NUL of the string at pos, or 0 when the string does not end
// before `end`.
uint16_t stringEnd(DirectoryView dir, uint16_t pos, uint16_t end) {
    for (; pos < end; pos++)
        if (dir[pos] == 0) return uint16_t(pos + 1);
    return 0;
}

} // namespace

bool directoryIsWellFormed(DirectoryView dir, uint16_t dirSize) {
    if (dirSize < firstEntry) return false;
    uint16_t entry = firstEntry;
    while (entry != dirSize) {
        if (dirSize - entry < 4) return false; // nextOffset, an empty name, a closing zero
        uint16_t next = read16(dir, entry);
        if (next <= entry || next > dirSize) return false;
        uint16_t record = stringEnd(dir, uint16_t(entry + 2), next);
        if (record == 0) return false;
        for (;;) {
            if (record >= next) return false; // no closing zero
            if (dir[record] == 0) break;
            uint16_t behind = stringEnd(dir, record, next);
            if (behind == 0 || next - behind < 4) return false;
            record = uint16_t(behind + 4);
        }
        entry = next;
    }
    return true;
}

} // namespace front
