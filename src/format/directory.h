// Walking the directory in place, in the 64 KiB buffer that holds the archive
// header at 0 to 7 and the directory behind it, and the check that keeps
// every walk inside its bytes. An entry is the position of its nextOffset, a
// record the position of its fileName.
#pragma once
#include <stdint.h>

#include "format/archive_layout.h"
#include "format/big_endian.h"
#include "format/buffer_view.h"

namespace format {

// Whether every walk over the first dirSize bytes stays inside them: entries
// chained forward to dirSize exactly, each name and record ending inside its
// entry, every entry closed by its zero.
bool directoryIsWellFormed(const DirectoryView& dir, uint16_t dirSize);

inline uint16_t nextEntry(const DirectoryView& dir, uint16_t entry) { return read16(dir, entry); }
inline uint16_t entryName(uint16_t entry) { return uint16_t(entry + entryNameAt); }

// Behind the NUL of the string at pos.
inline uint16_t behindString(const DirectoryView& dir, uint16_t pos) {
    while (dir[pos] != 0) pos++;
    return uint16_t(pos + 1);
}

inline uint16_t firstRecord(const DirectoryView& dir, uint16_t entry) {
    return behindString(dir, entryName(entry));
}
inline bool recordsOver(const DirectoryView& dir, uint16_t record) { return dir[record] == 0; }

struct FileRecord {
    uint16_t fileName;
    uint32_t dataOffset;
    uint16_t next; // the next record, or the closing zero
};

inline FileRecord readRecord(const DirectoryView& dir, uint16_t record) {
    uint16_t behind = behindString(dir, record);
    return {record, read32(dir, behind), uint16_t(behind + dataOffsetSize)};
}

} // namespace format
