// The DOS services on Linux. The command tail and the environment block are
// formed from what the process was given (host_start.h); the three buffers
// are fixed; files are the kernel's, their descriptors the DOS handles.
#include "dos/common/command_tail.h"
#include "dos/common/environment_block.h"
#include "dos/dos.h"
#include "dos/linux/console.h"
#include "dos/linux/host_start.h"
#include "dos/linux/output_tree.h"
#include "dos/linux/system.h"

using namespace dos::common;

namespace dos::linuxhost {

using namespace dos;

namespace {

// Every record here starts zeroed, so that none takes room in the program's
// file; the tail reads as empty until words are given.
uint8_t commandTail[commandTailRoom];
bool tailFormed;
// Four bytes ahead of the path, and room for the longest one Linux takes.
uint8_t environmentBlock[4 + 4096 + 1];
uint8_t directoryBytes[65536];
uint8_t inputBytes[65536];
uint8_t windowBytes[65536];

// The archive is read through a buffer of its own: the extractor positions
// it before every file and reads each header apart, and those small steps
// then cost no system call. Reads as long as half the buffer bypass it.
struct ArchiveReader {
    bool open;
    int fd;
    bool known; // whether `status` is the open archive's
    sys::Status status;
    uint64_t pos;   // where the next read begins
    uint64_t start; // the archive offset of bytes[0]
    uint32_t held;
    uint8_t bytes[1 << 16];
};
ArchiveReader archive;

// The output file being written, for the cause of a failed write.
char outputWhere[outputWhereRoom];

// A DOS handle is 16 bits wide.
bool takeHandle(int fd, uint16_t* handle) {
    if (fd < 0) return false;
    if (fd > 0xFFFF) {
        sys::close(fd);
        return false;
    }
    *handle = uint16_t(fd);
    return true;
}

bool isArchiveHandle(uint16_t handle) { return archive.open && handle == archive.fd; }

// Up to `count` bytes at the archive's position, fewer only at its end.
bool readArchiveAhead(uint8_t* to, uint16_t count, uint16_t* done) {
    ArchiveReader& a = archive;
    uint32_t n = 0;
    while (n < count) {
        if (a.pos >= a.start && a.pos < a.start + a.held) {
            uint32_t k = uint32_t(a.start + a.held - a.pos);
            if (k > count - n) k = count - n;
            __builtin_memcpy(to + n, a.bytes + (a.pos - a.start), k);
            a.pos += k;
            n += k;
            continue;
        }
        bool direct = count - n >= sizeof a.bytes / 2;
        long r = direct ? sys::readAt(a.fd, to + n, count - n, a.pos)
                        : sys::readAt(a.fd, a.bytes, sizeof a.bytes, a.pos);
        if (r < 0) return false;
        if (r == 0) break;
        if (direct) {
            a.pos += uint64_t(r);
            n += uint32_t(r);
        } else {
            a.start = a.pos;
            a.held = uint32_t(r);
        }
    }
    *done = uint16_t(n);
    return true;
}

} // namespace

bool hostSetCommandTail(int argc, const char* const* argv) {
    tailFormed = true;
    return formCommandTail(commandTail, argc - 1, argv + 1);
}

void hostSetOwnPath(const char* ownPath) {
    formEnvironmentBlock(environmentBlock, sizeof environmentBlock, ownPath);
}

} // namespace dos::linuxhost

using namespace dos::linuxhost;

namespace dos {

void dosDisplayChar(uint8_t c) { consolePut(c); }

uint8_t dosMajorVersion() { return 5; }

bool dosOpen(DirectoryView names, uint16_t pos, uint16_t* handle) {
    char path[sizeof environmentBlock];
    for (unsigned i = 0;; i++) {
        if (i == sizeof path) return false;
        path[i] = char(names[uint16_t(pos + i)]);
        if (path[i] == 0) break;
    }
    int fd = sys::openForReading(path);
    if (!takeHandle(fd, handle)) return false;
    archive.open = true;
    archive.fd = fd;
    archive.known = sys::statusOf(fd, &archive.status) == 0;
    archive.pos = archive.start = 0;
    archive.held = 0;
    return true;
}

bool dosCreate(const uint8_t* path, uint8_t storedStart, uint16_t* handle) {
    consoleNextStep();
    int fd =
        outputCreate(path, storedStart, archive.known ? &archive.status : nullptr, outputWhere);
    consoleFileIs(path, outputWhere);
    consoleFileStarts();
    return takeHandle(fd, handle);
}

bool dosRead(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    if (isArchiveHandle(handle)) return readArchiveAhead(&buffer[pos], count, done);
    uint32_t n = 0;
    while (n < count) {
        long r = sys::read(handle, &buffer[uint16_t(pos + n)], count - n);
        if (r < 0) return false;
        if (r == 0) break;
        n += uint32_t(r);
    }
    *done = uint16_t(n);
    return true;
}

bool dosWrite(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    uint32_t n = 0;
    while (n < count) {
        long r = sys::write(handle, &buffer[uint16_t(pos + n)], count - n);
        if (r <= 0) {
            consoleNoteFailure(outputWhere, r < 0 ? -r : long(causeWrittenShort));
            break;
        }
        n += uint32_t(r);
    }
    *done = uint16_t(n);
    return n == count;
}

// Only the archive is ever moved in: from its start the offset counts as
// unsigned, as DOS takes it; from its end, a place before the start is not
// taken.
void dosSeek(uint16_t handle, SeekOrigin origin, int32_t offset) {
    consoleNextStep();
    if (!isArchiveHandle(handle)) return;
    if (origin == seekFromStart) {
        archive.pos = uint32_t(offset);
    } else if (archive.known && int64_t(archive.status.size) + offset >= 0) {
        archive.pos = uint64_t(int64_t(archive.status.size) + offset);
    }
}

void dosClose(uint16_t handle) { sys::close(handle); }

void dosMakeDirectory(const uint8_t* path, uint8_t storedStart) {
    consoleNextStep();
    outputMakeDirectory(path, storedStart);
}

void dosEndProgram(uint8_t exitCode) {
    hostFlushConsole();
    sys::exit(exitCode);
}

uint8_t* dosCommandTail() {
    if (!tailFormed) hostSetCommandTail(1, nullptr);
    return commandTail;
}

uint8_t dosEnvironmentByte(uint16_t pos) {
    return pos < sizeof environmentBlock ? environmentBlock[pos] : 0;
}

DirectoryView dosDirectoryBuffer() { return {directoryBytes}; }
InputView dosInputBuffer() { return {inputBytes}; }
WindowView dosOutputWindow() { return {windowBytes}; }

} // namespace dos
