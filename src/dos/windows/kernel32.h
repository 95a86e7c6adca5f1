// The few kernel32.dll functions the Windows extractor calls, declared here
// rather than through <windows.h>, which a freestanding build cannot take.
// Wide text is UTF-16 as char16_t; the linkage is C, so the type is the
// caller's affair.
#pragma once
#include <stddef.h>
#include <stdint.h>

#if defined(__i386__)
// On 32-bit x86 these functions pop their own arguments; called by the default convention, they
// would leave the stack pointer wrong.
#define KORVAL_WINAPI __attribute__((stdcall))
#else
#define KORVAL_WINAPI
#endif
// Outside Windows the same declarations serve the tests, which script them.
#if defined(_WIN32)
#define KORVAL_IMPORT extern "C" __attribute__((dllimport))
#else
#define KORVAL_IMPORT extern "C"
#endif

namespace win {

typedef void* Handle;
typedef uint32_t Dword;
typedef int32_t Bool;

// CreateFileW fails with this value, not with null, while GetStdHandle may also give null;
// outputOf therefore tests for both.
const Handle invalidHandle = reinterpret_cast<Handle>(intptr_t(-1));

// The negative numbers wrap to unsigned: Dword(-10) is 0xFFFFFFF6.
const Dword stdInput = Dword(-10), stdOutput = Dword(-11), stdError = Dword(-12);

const Dword genericRead = 0x80000000, genericWrite = 0x40000000, readAttributes = 0x80;
// A sharing right left out is denied to others while the handle is open: without shareDelete a
// held directory cannot be renamed or deleted.
const Dword shareRead = 1, shareWrite = 2, shareDelete = 4;
// createNew fails when the name exists, which is how outputCreate learns that there is a file to
// replace.
const Dword createNew = 1, openExisting = 3;
const Dword attributeReadOnly = 0x1, attributeDirectory = 0x10, attributeDevice = 0x40,
            attributeNormal = 0x80, attributeReparsePoint = 0x400;
// CreateFileW opens a directory only with flagBackupSemantics; flagOpenReparsePoint opens a link
// itself instead of its target.
const Dword flagBackupSemantics = 0x02000000, flagOpenReparsePoint = 0x00200000,
            flagSequentialScan = 0x08000000;
const Dword fileTypeDisk = 1;
const Dword fileBegin = 0, fileEnd = 2;
// This can also be the low half of a real position, so when the high half is asked for, only
// GetLastError tells a failure.
const Dword invalidSetFilePointer = 0xFFFFFFFF;
const Dword errorFileExists = 80, errorAlreadyExists = 183, errorSharingViolation = 32;
const Dword keyEvent = 1;
const Dword localeInvariant = 0x7F, mapUppercase = 0x200;

struct FileInformation {
    Dword attributes;
    // Three file times of two halves each, kept as Dwords so that no 8-byte alignment adds
    // padding.
    Dword times[6];
    // Together with both index halves this identifies a file whatever path reached it; isArchive
    // compares the three.
    Dword volumeSerial;
    Dword sizeHigh, sizeLow;
    Dword links;
    Dword indexHigh, indexLow;
};
// Thirteen Dwords of 4 bytes; the system fills the structure by this layout.
static_assert(sizeof(FileInformation) == 52);

// INPUT_RECORD with its KEY_EVENT_RECORD; the other kinds are no larger.
struct InputRecord {
    uint16_t eventType;
    // Stands for the gap that puts the event's own data on a 4-byte boundary.
    uint16_t padding;
    Bool keyDown;
    uint16_t repeatCount, virtualKey, scanCode;
    char16_t character;
    Dword controlKeys;
};
// 2 + 2 + 4 + 3 * 2 + 2 + 4 = 20; ReadConsoleInputW writes whole records of this size.
static_assert(sizeof(InputRecord) == 20);

} // namespace win

KORVAL_IMPORT win::Handle KORVAL_WINAPI GetStdHandle(win::Dword which);
KORVAL_IMPORT win::Bool KORVAL_WINAPI WriteFile(win::Handle h, const void* bytes, win::Dword count,
                                                win::Dword* done, void* overlapped);
KORVAL_IMPORT win::Bool KORVAL_WINAPI ReadFile(win::Handle h, void* bytes, win::Dword count,
                                               win::Dword* done, void* overlapped);
// `count` is in UTF-16 units, not bytes.
KORVAL_IMPORT win::Bool KORVAL_WINAPI WriteConsoleW(win::Handle h, const char16_t* text,
                                                    win::Dword count, win::Dword* done,
                                                    void* reserved);
KORVAL_IMPORT win::Bool KORVAL_WINAPI GetConsoleMode(win::Handle h, win::Dword* mode);
KORVAL_IMPORT win::Bool KORVAL_WINAPI ReadConsoleInputW(win::Handle h, win::InputRecord* records,
                                                        win::Dword count, win::Dword* done);
KORVAL_IMPORT win::Bool KORVAL_WINAPI FlushConsoleInputBuffer(win::Handle h);
// Answers the number of attached processes even when `ids` is too small for them, so room for two
// is enough to tell one from more.
KORVAL_IMPORT win::Dword KORVAL_WINAPI GetConsoleProcessList(win::Dword* ids, win::Dword count);
KORVAL_IMPORT win::Dword KORVAL_WINAPI GetFileType(win::Handle h);
KORVAL_IMPORT char16_t* KORVAL_WINAPI GetCommandLineW();
KORVAL_IMPORT win::Dword KORVAL_WINAPI GetModuleFileNameW(win::Handle module, char16_t* name,
                                                          win::Dword room);
KORVAL_IMPORT win::Handle KORVAL_WINAPI CreateFileW(const char16_t* name, win::Dword access,
                                                    win::Dword share, void* security,
                                                    win::Dword disposition, win::Dword flags,
                                                    win::Handle templateFile);
KORVAL_IMPORT win::Dword KORVAL_WINAPI SetFilePointer(win::Handle h, int32_t low, int32_t* high,
                                                      win::Dword origin);
KORVAL_IMPORT win::Bool KORVAL_WINAPI CloseHandle(win::Handle h);
KORVAL_IMPORT win::Bool KORVAL_WINAPI CreateDirectoryW(const char16_t* name, void* security);
KORVAL_IMPORT win::Bool KORVAL_WINAPI DeleteFileW(const char16_t* name);
KORVAL_IMPORT win::Bool KORVAL_WINAPI GetFileInformationByHandle(win::Handle h,
                                                                 win::FileInformation* info);
KORVAL_IMPORT win::Dword KORVAL_WINAPI GetLastError();
KORVAL_IMPORT int KORVAL_WINAPI LCMapStringW(win::Dword locale, win::Dword flags,
                                             const char16_t* from, int fromCount, char16_t* to,
                                             int toCount);
// noreturn lets the compiler drop whatever would follow a call.
KORVAL_IMPORT __attribute__((noreturn)) void KORVAL_WINAPI ExitProcess(uint32_t code);
