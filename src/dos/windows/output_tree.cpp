#include "dos/windows/output_tree.h"

#include "dos/common/path_parts.h"
#include "dos/windows/upper_case.h"
#include "dos/windows/wide_text.h"
#include "format/device_names.h"
#include "format/names.h"

using namespace dos::common;

namespace dos::winhost {

namespace {

const uint8_t* destination = nullptr; // set with destinationLength
uint8_t destinationLength = 0;

bool archiveKnown = false;
win::FileInformation archiveInfo;

// Room for a path of 79 bytes in UTF-16, and its NUL.
const size_t wideRoom = 96;

// Whether the system would take `path` for anything but plain names below
// a drive, a folder or a share: a device ("\\.\", "\\?\" or a device name
// in any component) or a stream (a ':' other than a drive's).
bool plainPath(const char16_t* path, size_t n) {
    if (n >= 3 && isSeparator(path[0]) && isSeparator(path[1]) &&
        (path[2] == '.' || path[2] == '?'))
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= n; i++) {
        if (i < n && path[i] == ':') {
            bool drive = i == 1 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
            if (!drive) return false;
            start = i + 1;
            continue;
        }
        if (i < n && !isSeparator(path[i])) continue;
        if (format::isDeviceName(path + start, i - start)) return false;
        start = i + 1;
    }
    return true;
}

// The host path of path[0, end): the destination as typed, then the stored
// names as the upper-casing left them, read back into their characters; the
// letters of both upper-cased. The destination's other characters stay as
// typed, where the extractor's upper-casing would change them ('{' into '['
// or '~' into '^'), but for the bar. False when a byte reads as no character or the path is
// no plain one.
bool widePath(const uint8_t* path, uint8_t storedStart, uint8_t end, char16_t* to) {
    uint8_t typed = destinationLength;
    // The front upper-cases the destination into the path: it is used as
    // typed only where it is that one. A level of the destination itself
    // ends before the destination does.
    bool asTyped = typed <= storedStart &&
                   (storedStart == typed ||
                    (storedStart == typed + 1 && (end <= typed || path[typed] == '\\')));
    for (uint8_t i = 0; asTyped && i < typed && i < end; i++)
        asTyped = format::upcase(destination[i]) == path[i];
    if (!asTyped) typed = 0;
    size_t n = 0;
    for (uint8_t at = 0; at < end;) {
        bool fromTyped = at < typed;
        const uint8_t* s = fromTyped ? destination + at : path + at;
        size_t left = size_t((fromTyped ? typed : end) - at);
        wintext::Decoded d = wintext::decodeChar(s, left, !fromTyped);
        if (!d.valid || d.codePoint == 0 || n + 2 >= wideRoom) return false;
        // A bar can be no part of a Windows name: typed, it parts levels
        // as DOS reads it.
        n += putUpperWide(fromTyped && d.codePoint == '|' ? '\\' : d.codePoint, to + n);
        at = uint8_t(at + d.length);
    }
    to[n] = 0;
    return plainPath(to, n);
}

// Stored directory levels held open, each named by path[0, end) of the
// path they were reached by.
struct Level {
    uint8_t end;
    win::Handle handle;
};
Level levels[format::outputPathSize / 2];
uint8_t levelCount = 0;
uint8_t levelPath[format::outputPathSize];
uint8_t levelStoredStart = 0;

void releaseFrom(uint8_t keep) {
    while (levelCount > keep) {
        Level& l = levels[--levelCount];
        if (l.handle != win::invalidHandle) CloseHandle(l.handle);
    }
}

bool samePrefix(const uint8_t* a, const uint8_t* b, uint8_t n) {
    for (uint8_t i = 0; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
}

// A directory held open: for listing where it may be, so that nobody can
// move it while it is held (an open for its attributes alone keeps no one
// from anything); else for its attributes alone.
win::Handle holdDirectory(const char16_t* wide, win::Dword flags) {
    const win::Dword listDirectory = 1;
    flags |= win::flagBackupSemantics;
    win::Handle h =
        CreateFileW(wide, listDirectory | win::readAttributes, win::shareRead | win::shareWrite,
                    nullptr, win::openExisting, flags, nullptr);
    if (h != win::invalidHandle) return h;
    return CreateFileW(wide, win::readAttributes,
                       win::shareRead | win::shareWrite | win::shareDelete, nullptr,
                       win::openExisting, flags, nullptr);
}

// A directory opened as itself, never through a reparse point.
win::Handle openLevel(const char16_t* wide) {
    win::Handle h = holdDirectory(wide, win::flagOpenReparsePoint);
    if (h == win::invalidHandle) return h;
    win::FileInformation info;
    bool plainDirectory = GetFileInformationByHandle(h, &info) != 0 &&
                          (info.attributes & win::attributeDirectory) != 0 &&
                          (info.attributes & win::attributeReparsePoint) == 0;
    if (plainDirectory) return h;
    CloseHandle(h);
    return win::invalidHandle;
}

// The destination, held from its first file or level on as the levels below
// it are, so that nobody can rename it and put a link in its place while
// files go into it by their paths. A link it is reached through is the
// user's choice, and followed. Null while none is held: no handle is null,
// and a null start takes no room in the program's file.
win::Handle destinationHeld = nullptr;

void releaseDestination() {
    if (destinationHeld != nullptr) CloseHandle(destinationHeld);
    destinationHeld = nullptr;
}

void holdDestination(const uint8_t* path, uint8_t storedStart) {
    if (destinationHeld != nullptr) return;
    // Named with the separator behind it, which Windows takes for the directory.
    char16_t wide[wideRoom];
    wide[0] = '.';
    wide[1] = 0;
    if (storedStart != 0 && !widePath(path, storedStart, storedStart, wide)) return;
    win::Handle h = holdDirectory(wide, 0);
    if (h != win::invalidHandle) destinationHeld = h;
}

// Holds the destination and every stored level of path[0, end), `end` being
// where a directory name ends, or storedStart; makes the missing levels when
// `make` is set.
bool holdLevels(const uint8_t* path, uint8_t storedStart, uint8_t end, bool make) {
    if (storedStart != levelStoredStart || !samePrefix(path, levelPath, storedStart)) {
        releaseFrom(0);
        releaseDestination();
        levelStoredStart = storedStart;
        for (uint8_t i = 0; i < storedStart; i++) levelPath[i] = path[i];
    }
    holdDestination(path, storedStart);
    uint8_t keep = 0;
    while (keep < levelCount) {
        uint8_t e = levels[keep].end;
        if (e > end ||
            !samePrefix(path + storedStart, levelPath + storedStart, uint8_t(e - storedStart)) ||
            (e < end && !isSeparator(path[e])))
            break;
        keep++;
    }
    releaseFrom(keep);
    uint8_t at = keep > 0 ? uint8_t(levels[keep - 1].end + 1) : storedStart;
    while (at < end) {
        uint8_t q = at;
        while (q < end && !isSeparator(path[q])) q++;
        char16_t wide[wideRoom];
        if (q == at || !widePath(path, storedStart, q, wide)) return false;
        if (make) CreateDirectoryW(wide, nullptr);
        win::Handle h = openLevel(wide);
        if (h == win::invalidHandle) return false;
        for (uint8_t i = at; i < q; i++) levelPath[i] = path[i];
        levelPath[q] = '\\';
        levels[levelCount++] = {q, h};
        at = uint8_t(q + 1);
    }
    return true;
}

bool isArchive(const win::FileInformation& info) {
    return archiveKnown && info.volumeSerial == archiveInfo.volumeSerial &&
           info.indexHigh == archiveInfo.indexHigh && info.indexLow == archiveInfo.indexLow;
}

win::Handle createNewFile(const char16_t* wide) {
    win::Handle h = CreateFileW(wide, win::genericWrite, win::shareRead, nullptr, win::createNew,
                                win::attributeNormal | win::flagOpenReparsePoint, nullptr);
    if (h != win::invalidHandle && GetFileType(h) != win::fileTypeDisk) {
        CloseHandle(h);
        return win::invalidHandle;
    }
    return h;
}

// Whether the existing `wide` is a regular file that may be replaced: no
// directory, reparse point or device, not read-only, not the archive.
bool replaceable(const char16_t* wide) {
    win::Handle h = CreateFileW(
        wide, win::readAttributes, win::shareRead | win::shareWrite | win::shareDelete, nullptr,
        win::openExisting, win::flagBackupSemantics | win::flagOpenReparsePoint, nullptr);
    if (h == win::invalidHandle) return false;
    win::FileInformation info;
    const win::Dword refused = win::attributeDirectory | win::attributeReparsePoint |
                               win::attributeDevice | win::attributeReadOnly;
    bool ok = GetFileType(h) == win::fileTypeDisk && GetFileInformationByHandle(h, &info) != 0 &&
              (info.attributes & refused) == 0 && !isArchive(info);
    CloseHandle(h);
    return ok;
}

} // namespace

void outputSetDestination(const uint8_t* word) {
    destination = word;
    destinationLength = 0;
    while (!format::endsName(word[destinationLength]) && destinationLength < 0xFF)
        destinationLength++;
}

void outputSetArchive(win::Handle archive) {
    archiveKnown = GetFileInformationByHandle(archive, &archiveInfo) != 0;
}

void outputMakeDirectory(const uint8_t* path, uint8_t storedStart) {
    uint8_t end = pathLength(path);
    if (end >= storedStart) {
        holdLevels(path, storedStart, end, true);
        return;
    }
    // A level of the destination: the user's choice, links and all.
    char16_t wide[wideRoom];
    if (widePath(path, storedStart, end, wide)) CreateDirectoryW(wide, nullptr);
}

win::Handle outputCreate(const uint8_t* path, uint8_t storedStart) {
    uint8_t end = pathLength(path), name = end;
    while (name > storedStart && !isSeparator(path[name - 1])) name--;
    if (!holdLevels(path, storedStart, name > storedStart ? uint8_t(name - 1) : storedStart, false))
        return win::invalidHandle;
    char16_t wide[wideRoom];
    if (name == end || !widePath(path, storedStart, end, wide)) return win::invalidHandle;
    win::Handle h = createNewFile(wide);
    if (h != win::invalidHandle) return h;
    win::Dword error = GetLastError();
    if (error != win::errorFileExists && error != win::errorAlreadyExists) return h;
    if (!replaceable(wide) || DeleteFileW(wide) == 0) return win::invalidHandle;
    return createNewFile(wide);
}

void outputForget() {
    releaseFrom(0);
    releaseDestination();
    levelStoredStart = 0;
}

} // namespace dos::winhost
