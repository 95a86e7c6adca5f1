// Finding the archive behind the program's own bytes, loading its directory
// and walking it in place.
#pragma once
#include <stdint.h>

#include "dos/dos.h"
#include "front/run_state.h"

namespace front {

// The name opened when the system cannot give the program's own path.
extern const uint8_t defaultOwnName[13];

bool locateArchive(RunState& run);
bool loadDirectory(RunState& run);
void seekArchive(RunState& run, SeekOrigin origin, int32_t offset);
bool readArchive(RunState& run, uint16_t count, uint16_t offset);

// Checks that every walk will stay inside the directory's bytes.
bool directoryIsWellFormed(DirectoryView dir, uint16_t dirSize);

// The walk. An entry is the position of its nextOffset; a record the position
// of its fileName. Positions index directoryBuffer.
const uint16_t firstEntry = 8;

inline uint16_t read16(DirectoryView dir, uint16_t pos) {
    return uint16_t(dir[pos] << 8 | dir[uint16_t(pos + 1)]);
}
inline uint32_t read32(DirectoryView dir, uint16_t pos) {
    return uint32_t(read16(dir, pos)) << 16 | read16(dir, uint16_t(pos + 2));
}
inline bool walkOver(const RunState& run, uint16_t entry) { return entry == run.dirSize; }
inline uint16_t nextEntry(const RunState& run, uint16_t entry) {
    return read16(run.directoryBuffer, entry);
}
inline uint16_t entryName(uint16_t entry) { return uint16_t(entry + 2); }

// Behind the NUL of the string at pos.
inline uint16_t behindString(DirectoryView dir, uint16_t pos) {
    while (dir[pos] != 0) pos++;
    return uint16_t(pos + 1);
}
inline uint16_t firstRecord(const RunState& run, uint16_t entry) {
    return behindString(run.directoryBuffer, entryName(entry));
}
inline bool recordsOver(const RunState& run, uint16_t record) {
    return run.directoryBuffer[record] == 0;
}
struct FileRecord {
    uint16_t fileName;
    uint32_t dataOffset;
    uint16_t next; // the next record, or the closing zero
};
inline FileRecord readRecord(const RunState& run, uint16_t record) {
    uint16_t behind = behindString(run.directoryBuffer, record);
    return {record, read32(run.directoryBuffer, behind), uint16_t(behind + 4)};
}

} // namespace front
