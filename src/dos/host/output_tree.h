// Where the extractor's files go on the host. The first `storedStart` bytes
// of an output path name the destination the user chose, found as any path
// is, links and all. Below it, the names come from the archive: each
// directory is opened relative to the one above without following a link,
// listed once in the run and remembered with the names the run adds, so that
// a new file costs its create alone. An existing name is replaced only when
// it is a regular file, and by a new file, so nothing is written through a
// link, into a device or FIFO, or into a file linked elsewhere.
#pragma once
#include <stdint.h>
#include <sys/stat.h>

#include <string>

// The directory `path` names, a level of the destination or below it.
void outputMakeDirectory(const uint8_t* path, uint8_t storedStart);
// A new empty regular file for `path`, open for writing, or -1. `where` is
// set to the host path of the file. `archive`, when given, is the file
// being read, which is never replaced.
// Whether `path` names something that exists, found as outputCreate finds
// it (korval x --keep leaves it as it is).
bool outputExists(const uint8_t* path, uint8_t storedStart);
int outputCreate(const uint8_t* path, uint8_t storedStart, const struct stat* archive,
                 std::string& where);
// Closes and forgets every directory, as before a run: for a process that
// runs the extractor more than once over trees that change in between.
void outputForget();
