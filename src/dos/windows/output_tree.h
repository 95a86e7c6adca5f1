// Where the extractor's files go on Windows. The first `storedStart` bytes
// of an output path name the destination the user chose, taken as typed and
// followed wherever it leads, then held open as the levels below it are.
// Below it the names come from the archive:
// each directory level is opened without following a reparse point
// (symbolic link, junction, mount point) and checked to be a plain
// directory, and held open while files go into it, so that it cannot be
// moved or replaced meanwhile. A device name, a ':' beyond a drive letter
// (an alternate data stream) and anything that opens as other than a disk
// file are refused before anything is written. An existing name is replaced
// only when it is a regular file, and by a new file, so that its other hard
// links keep their contents.
#pragma once
#include <stdint.h>

#include "dos/windows/kernel32.h"

namespace dos::winhost {

// Called once the command line is parsed: the destination as typed, up to
// its first byte not above 0x20.
void outputSetDestination(const uint8_t* word);
// The archive, which is never replaced.
void outputSetArchive(win::Handle archive);

void outputMakeDirectory(const uint8_t* path, uint8_t storedStart);
// A new empty file for `path`, open for writing, or invalidHandle.
win::Handle outputCreate(const uint8_t* path, uint8_t storedStart);
// Closes and forgets every directory held, as before a run: for the tests,
// which run the tree more than once.
void outputForget();

} // namespace dos::winhost
