#include "front/archive_directory.h"

#include "format/archive_layout.h"
#include "format/big_endian.h"
#include "format/directory.h"

namespace front {

using namespace dos;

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
    seekArchive(run, seekFromEnd, -int32_t(format::trailerSize));
    if (!readArchive(run, format::trailerSize, 0)) return false;
    uint32_t headerOffset = format::read32(run.directoryBuffer, uint16_t(0));
    seekArchive(run, seekFromStart, int32_t(headerOffset));
    if (!readArchive(run, format::archiveHeaderSize, 0)) return false;
    if (!format::hasArchiveMagic(run.directoryBuffer)) return false;
    run.dirSize = format::read16(run.directoryBuffer, format::dirSizeAt);
    return true;
}

bool loadDirectory(RunState& run) {
    const uint16_t start = format::firstEntry;
    if (run.dirSize < start) return false;
    if (!readArchive(run, uint16_t(run.dirSize - start), start)) return false;
    return format::directoryIsWellFormed(run.directoryBuffer, run.dirSize);
}

} // namespace front
