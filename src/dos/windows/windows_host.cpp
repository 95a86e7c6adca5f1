// The DOS services on Windows, through kernel32.dll alone.
#include "dos/common/environment_block.h"
#include "dos/dos.h"
#include "dos/windows/console.h"
#include "dos/windows/kernel32.h"
#include "dos/windows/output_tree.h"
#include "dos/windows/wide_text.h"
#include "dos/windows/windows_start.h"

using namespace dos::common;

namespace dos::winhost {

using namespace dos;

namespace {

// Positions into the tail are 8 bits wide: with 256 bytes no scan can leave
// it. hostSetCommandTail fills it.
uint8_t commandTail[256];
// Empty strings, the count 1 and the program's own path in UTF-8; all zero
// (count 0, and so the default name) when the path could not be had.
uint8_t environmentBlock[65536];
uint8_t directoryBytes[65536];
uint8_t inputBytes[65536];
uint8_t windowBytes[65536];
char16_t wideName[32768];

// DOS handles are small numbers: an index into this table. 0 is never one.
win::Handle handles[4];

bool takeHandle(win::Handle h, uint16_t* handle) {
    if (h == win::invalidHandle) return false;
    for (uint16_t i = 1; i < sizeof handles / sizeof handles[0]; i++) {
        if (handles[i] != nullptr) continue;
        handles[i] = h;
        *handle = i;
        return true;
    }
    CloseHandle(h);
    return false;
}

win::Handle handleOf(uint16_t handle) {
    return handle < sizeof handles / sizeof handles[0] ? handles[handle] : nullptr;
}

bool destinationTold = false;

// The parsed command line's destination, for the output tree; the run has
// parsed it before it makes or creates anything.
void tellDestination() {
    if (destinationTold) return;
    destinationTold = true;
    outputSetDestination(hostDestinationWord());
}

} // namespace

bool hostSetCommandTail(const char16_t* arguments) {
    return wintail::formTail(arguments, commandTail) == wintail::extract;
}

void hostSetOwnPath() {
    win::Dword n = GetModuleFileNameW(nullptr, wideName, sizeof wideName / sizeof wideName[0]);
    if (n == 0 || n >= sizeof wideName / sizeof wideName[0]) return;
    // The directory buffer holds the path in UTF-8 until the block has it;
    // a path too long for it is none, and the default name is opened.
    size_t bytes = wintext::utf8FromWide(wideName, n, directoryBytes, sizeof directoryBytes - 1);
    if (bytes == wintext::noRoom) return;
    directoryBytes[bytes] = 0;
    formEnvironmentBlock(environmentBlock, sizeof environmentBlock,
                         reinterpret_cast<const char*>(directoryBytes));
}

} // namespace dos::winhost

using namespace dos::winhost;

namespace dos {

void dosDisplayChar(uint8_t c) { consolePut(c); }

uint8_t dosMajorVersion() { return 5; }

bool dosOpen(DirectoryView names, uint16_t pos, uint16_t* handle) {
    // The name is UTF-8, as hostSetOwnPath left it, or the default name.
    size_t n = 0;
    for (uint16_t at = pos; names[at] != 0;) {
        wintext::Decoded d = wintext::decodeChar(&names[at], size_t(0x10000 - at), false);
        if (!d.valid || n + 2 >= sizeof wideName / sizeof wideName[0]) return false;
        n += wintext::putWide(d.codePoint, wideName + n);
        if (uint32_t(at) + d.length > 0xFFFF) return false;
        at = uint16_t(at + d.length);
    }
    wideName[n] = 0;
    win::Handle h =
        CreateFileW(wideName, win::genericRead, win::shareRead | win::shareWrite | win::shareDelete,
                    nullptr, win::openExisting, win::flagSequentialScan, nullptr);
    if (h != win::invalidHandle && GetFileType(h) != win::fileTypeDisk) {
        CloseHandle(h);
        return false;
    }
    if (!takeHandle(h, handle)) return false;
    outputSetArchive(h);
    return true;
}

bool dosCreate(const uint8_t* path, uint8_t storedStart, uint16_t* handle) {
    tellDestination();
    consoleFileStarts();
    return takeHandle(outputCreate(path, storedStart), handle);
}

bool dosRead(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    uint32_t n = 0;
    while (n < count) {
        win::Dword got = 0;
        if (ReadFile(handleOf(handle), &buffer[uint16_t(pos + n)], count - n, &got, nullptr) == 0)
            return false;
        if (got == 0) break;
        n += got;
    }
    *done = uint16_t(n);
    return true;
}

bool dosWrite(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    uint32_t n = 0;
    while (n < count) {
        win::Dword took = 0;
        if (WriteFile(handleOf(handle), &buffer[uint16_t(pos + n)], count - n, &took, nullptr) ==
                0 ||
            took == 0)
            break;
        n += took;
    }
    *done = uint16_t(n);
    return n == count;
}

void dosSeek(uint16_t handle, SeekOrigin origin, int32_t offset) {
    // From the start the offset counts as unsigned, as DOS takes it.
    int32_t high = origin == seekFromStart || offset >= 0 ? 0 : -1;
    SetFilePointer(handleOf(handle), offset, &high,
                   origin == seekFromStart ? win::fileBegin : win::fileEnd);
}

void dosClose(uint16_t handle) {
    win::Handle h = handleOf(handle);
    if (h == nullptr) return;
    CloseHandle(h);
    handles[handle] = nullptr;
}

void dosMakeDirectory(const uint8_t* path, uint8_t storedStart) {
    tellDestination();
    outputMakeDirectory(path, storedStart);
}

void dosEndProgram(uint8_t exitCode) {
    consoleFlush();
    consoleWaitIfAlone();
    ExitProcess(exitCode);
}

uint8_t* dosCommandTail() { return commandTail; }

uint8_t dosEnvironmentByte(uint16_t pos) { return environmentBlock[pos]; }

DirectoryView dosDirectoryBuffer() { return {directoryBytes}; }
InputView dosInputBuffer() { return {inputBytes}; }
WindowView dosOutputWindow() { return {windowBytes}; }

} // namespace dos
