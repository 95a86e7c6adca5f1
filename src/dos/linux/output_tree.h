// Where the extractor's files go on Linux. The first `storedStart` bytes of
// an output path name the destination the user chose, found as any path the
// user names is (host_path.h), links and all; it is opened once and held for
// the whole run. Below it the names come from the archive: each directory is
// opened relative to the one above, never by its path, and never through a
// link. An existing name is replaced only when it is a regular file, and by
// a new file, so nothing is written through a link, into a device or FIFO,
// or into a file linked elsewhere.
//
// A name is looked up as it is first; only when it does not exist is it
// matched without regard to case (dos/common/name_match.h) against the
// directory's names, which one listing puts into a fixed filter of keys, so
// that a name the filter has no key for costs no further listing. Memory
// stays the same however many names a directory holds.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "dos/linux/system.h"

namespace dos::linuxhost {

// Room for the host path of any output file, for reports.
const size_t outputWhereRoom = 512;

// The directory `path` names, a level of the destination or below it.
void outputMakeDirectory(const uint8_t* path, uint8_t storedStart);
// Whether `path` names something that exists, found as outputCreate finds
// it (korval x --keep leaves it as it is); `where` receives its host path.
bool outputExists(const uint8_t* path, uint8_t storedStart, char* where);
// A new empty regular file for `path`, open for writing, or -1 with the
// cause told to the console. `where` receives the host path of the file, or
// "" when a directory on its way failed.
// `archive`, when given, is the file being read, which is never replaced.
int outputCreate(const uint8_t* path, uint8_t storedStart, const sys::Status* archive, char* where);
// Closes and forgets every directory, the destination too, as before a run:
// for a process that runs the extractor more than once.
void outputForget();

} // namespace dos::linuxhost
