// The DOS services on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/host/host_console.h"
#include "dos/host/host_path.h"
#include "dos/host/host_start.h"
#include "dos/host/output_tree.h"

extern char** environ;

namespace {

// Positions into the tail are 8 bits wide: with 256 bytes no scan can leave it.
uint8_t commandTail[256] = {0, 0x0D};
// The block is rebuilt by hostSetOwnPath; until then it is empty with count 0.
uint8_t environmentBlock[65536];
uint8_t directoryBytes[65536];
uint8_t inputBytes[65536];
uint8_t windowBytes[65536];

// The file opened for reading, which a create must never replace.
struct stat archiveStat;
bool archiveOpen = false;

// The archive is read through a buffer of its own: the extractor positions
// it before every file and reads each header apart, and those small steps
// then cost no system call. Reads as long as the buffer bypass it.
struct ArchiveReader {
    int fd = -1;
    off_t pos = 0;   // where the next read begins
    off_t start = 0; // the archive offset of bytes[0]
    size_t held = 0;
    uint8_t bytes[1 << 16];
};
ArchiveReader archive;

// The output file being written, for the cause of a failed write.
std::string outputWhere;

// A DOS handle is 16 bits wide.
bool takeHandle(int fd, uint16_t* handle) {
    if (fd < 0 || fd > 0xFFFF) {
        if (fd >= 0) close(fd);
        return false;
    }
    *handle = uint16_t(fd);
    return true;
}

} // namespace

bool hostSetCommandTail(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; i++) {
        text += ' ';
        text += argv[i];
    }
    std::memset(commandTail, 0, sizeof commandTail);
    if (text.size() + 1 > 127) {
        commandTail[1] = 0x0D;
        return false;
    }
    commandTail[0] = uint8_t(text.size());
    std::memcpy(commandTail + 1, text.data(), text.size());
    commandTail[1 + text.size()] = 0x0D;
    return true;
}

void hostSetOwnPath(const char* ownPath) {
    size_t pathLen = std::strlen(ownPath) + 1;
    // A DOS environment holds at most 32 KiB; strings beyond that are left out.
    const size_t stringRoom = 32768;
    size_t n = 0;
    for (char** e = environ; e != nullptr && *e != nullptr; e++) {
        size_t len = std::strlen(*e) + 1;
        if (len == 1 || n + len + 1 > stringRoom) continue;
        std::memcpy(environmentBlock + n, *e, len);
        n += len;
    }
    // The empty string closes the strings; with none at all two NULs stand here.
    environmentBlock[n++] = 0;
    if (n == 1) environmentBlock[n++] = 0;
    environmentBlock[n++] = 1;
    environmentBlock[n++] = 0;
    if (pathLen > sizeof environmentBlock - n) pathLen = sizeof environmentBlock - n;
    std::memcpy(environmentBlock + n, ownPath, pathLen);
    environmentBlock[sizeof environmentBlock - 1] = 0;
}

const char* hostExecutablePath() {
    static char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    path[n < 0 ? 0 : n] = 0;
    return path;
}

void dosDisplayChar(uint8_t c) { consolePut(c); }

uint8_t dosMajorVersion() { return 5; }

bool dosOpen(DirectoryView names, uint16_t pos, uint16_t* handle) {
    std::string name;
    for (uint16_t i = pos; names[i] != 0 && i != 0xFFFF; i++) name += char(names[i]);
    // A FIFO given as the archive must not hold the run: opened without
    // waiting for a writer, it fails at the first read.
    int fd = open(hostPath(reinterpret_cast<const unsigned char*>(name.c_str())).c_str(),
                  O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!takeHandle(fd, handle)) return false;
    archiveOpen = fstat(fd, &archiveStat) == 0;
    archive.fd = fd;
    archive.pos = archive.start = 0;
    archive.held = 0;
    return true;
}

bool dosCreate(const uint8_t* path, uint8_t storedStart, uint16_t* handle) {
    consoleNextStep();
    consoleFileStarts();
    int fd = outputCreate(path, storedStart, archiveOpen ? &archiveStat : nullptr, outputWhere);
    return takeHandle(fd, handle);
}

namespace {

// Up to `count` bytes at the archive's position, fewer only at its end.
bool readArchive(uint8_t* to, uint16_t count, uint16_t* done) {
    ArchiveReader& a = archive;
    uint32_t n = 0;
    while (n < count) {
        if (a.pos >= a.start && a.pos < a.start + off_t(a.held)) {
            size_t k = std::min<size_t>(count - n, size_t(a.start + off_t(a.held) - a.pos));
            std::memcpy(to + n, a.bytes + (a.pos - a.start), k);
            a.pos += off_t(k);
            n += uint32_t(k);
            continue;
        }
        bool direct = count - n >= sizeof a.bytes / 2;
        ssize_t r = direct ? pread(a.fd, to + n, count - n, a.pos)
                           : pread(a.fd, a.bytes, sizeof a.bytes, a.pos);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        if (direct) {
            a.pos += r;
            n += uint32_t(r);
        } else {
            a.start = a.pos;
            a.held = size_t(r);
        }
    }
    *done = uint16_t(n);
    return true;
}

} // namespace

bool dosRead(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    if (handle == archive.fd) return readArchive(&buffer[pos], count, done);
    uint32_t n = 0;
    while (n < count) {
        ssize_t r = read(handle, &buffer[uint16_t(pos + n)], count - n);
        if (r < 0 && errno == EINTR) continue;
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
        ssize_t r = write(handle, &buffer[uint16_t(pos + n)], count - n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            consoleNoteCause(outputWhere, r < 0 ? std::strerror(errno) : "written short");
            break;
        }
        n += uint32_t(r);
    }
    *done = uint16_t(n);
    return n == count;
}

void dosSeek(uint16_t handle, SeekOrigin origin, int32_t offset) {
    consoleNextStep();
    // From the start the offset counts as unsigned, as DOS takes it.
    off_t to =
        origin == seekFromStart ? off_t(uint32_t(offset)) : lseek(handle, off_t(offset), SEEK_END);
    if (handle == archive.fd) {
        if (to >= 0) archive.pos = to;
    } else if (origin == seekFromStart) {
        lseek(handle, to, SEEK_SET);
    }
}

void dosClose(uint16_t handle) { close(handle); }

void dosMakeDirectory(const uint8_t* path, uint8_t storedStart) {
    consoleNextStep();
    outputMakeDirectory(path, storedStart);
}

void dosEndProgram(uint8_t exitCode) {
    hostFlushConsole();
    std::exit(exitCode);
}

uint8_t* dosCommandTail() { return commandTail; }

uint8_t dosEnvironmentByte(uint16_t pos) { return environmentBlock[pos]; }

DirectoryView dosDirectoryBuffer() { return {directoryBytes}; }
InputView dosInputBuffer() { return {inputBytes}; }
WindowView dosOutputWindow() { return {windowBytes}; }
