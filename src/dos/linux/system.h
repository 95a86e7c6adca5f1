// The Linux system calls the host layer makes, named for what it does with
// them. Two builds implement them: system_kernel.cpp with the processor's
// own system call instruction, for the freestanding extractors, and
// system_libc.cpp through the C library's wrappers, for every hosted build
// (korval, the tests, the sanitizers, the fuzzers, the web page). The layer
// above is the same code either way.
//
// A call answers 0 or more on success and the negated error number
// (Linux's numbering) on failure.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace sys {

const long noEntry = 2;       // ENOENT
const long interrupted = 4;   // EINTR
const long noAccess = 13;     // EACCES
const long exists = 17;       // EEXIST
const long notDirectory = 20; // ENOTDIR
const long systemFull = 23;   // ENFILE
const long processFull = 24;  // EMFILE

// Relative to the working directory, as AT_FDCWD.
const int workingDirectory = -100;

enum Kind : uint8_t { regularFile, directory, symbolicLink, otherKind };

struct Status {
    uint64_t device, inode, size;
    Kind kind;
};

// What `name` in `at` is; a link is followed only when `follow` is set.
long statusAt(int at, const char* name, bool follow, Status* status);
long statusOf(int fd, Status* status);

// The archive, read only, without waiting for a writer should it be a FIFO.
int openForReading(const char* path);
// A directory in `at`, for listing, or where that is refused (EACCES) for
// its path alone, when `pathOnly` is set. A link is followed only when
// `follow` is set.
int openDirectory(int at, const char* name, bool follow, bool pathOnly);
// A new regular file, write only; nothing that exists is opened, a link
// neither.
int createFile(int at, const char* name);
long makeDirectory(int at, const char* name);
long removeFile(int at, const char* name);
// Whether this process may write the existing `name`.
long mayWrite(int at, const char* name);

long read(int fd, void* to, size_t count);
long readAt(int fd, void* to, size_t count, uint64_t offset);
long write(int fd, const void* from, size_t count);
void close(int fd);
bool isTerminal(int fd);

// The names of a directory opened for listing, "." and ".." among them,
// read from its start.
struct Listing {
    int fd;
    void* stream;       // the C library's, in a hosted build
    size_t held, taken; // of `bytes`, in a freestanding one
    bool failed;        // the names ended early: some may be missing
    alignas(8) uint8_t bytes[4096];
};
long startListing(Listing& l, int fd);
// The next name, or null at the end or on a failure (then `failed` is set).
const char* nextName(Listing& l);
void endListing(Listing& l);

// A reader that goes away (molv | head) must not end the run: writes to it
// fail instead.
void ignoreBrokenPipe();
[[noreturn]] void exit(int code);

} // namespace sys
