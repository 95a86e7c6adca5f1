// The DOS services in real mode, through interrupt 21h. The program runs in
// one 64 KiB segment, that of its program segment prefix, as a .COM would:
// near pointers are offsets from it. The three buffers are the segments
// behind it, reached through FS and GS (see format/buffer_view.h).
#include "dos/dos.h"
#include "front/extraction.h"

using namespace dos;

extern "C" {

// The registers a call of interrupt 21h takes; AX to DX come back changed.
struct DosRegisters {
    uint16_t ax, bx, cx, dx, si, di, ds;
};
// In start.S: false when the system set the carry flag.
bool dosInterrupt(DosRegisters* r);

// From the linker script: the end of code, data, .bss and stack, on a
// paragraph boundary. The buffers follow it.
extern char __near_end[];

[[noreturn]] void dosStart();
}

namespace {

front::RunState run;

uint16_t nearSegment() {
    uint16_t s;
    asm("movw %%ds, %0" : "=r"(s));
    return s;
}

DosRegisters call(uint16_t ax) { return {ax, 0, 0, 0, 0, 0, nearSegment()}; }

uint16_t offsetOf(const uint8_t* p) { return uint16_t(uintptr_t(p)); }

uint16_t bufferSegment(uint16_t n) {
    return uint16_t(nearSegment() + (uintptr_t(__near_end) >> 4) + n * 0x1000);
}

// Extraction must never cut the archive it reads, and DOS has no inode to
// compare. From DOS 3.0 on, function 60h gives the canonical name of a path
// (drive, directory, name, upper-cased; SUBST and JOIN resolved), so the
// output file is refused when its canonical name is the archive's. Below 3.0
// there is no such function, no SUBST, JOIN or link either, so two names of
// one file end in the same 8.3 name: a file that has the archive's last name
// is refused, whatever directory it is in. That refuses too much, never too
// little.
const uint16_t nameRoom = 128;
uint8_t ownName[nameRoom]; // canonical, or else the 8.3 name padded as in an FCB
bool ownNameCanonical;
uint8_t outputName[nameRoom];

bool canonicalName(uint16_t segment, uint16_t pos, uint8_t* to) {
    if (dosMajorVersion() < 3) return false;
    DosRegisters r = call(0x6000);
    r.si = pos;
    r.di = offsetOf(to);
    r.ds = segment;
    to[0] = 0;
    return dosInterrupt(&r) && to[0] != 0;
}

// The last component of the name, as DOS below 3.0 stores it: 8 and 3
// characters, upper-cased, blank-padded, longer parts cut.
template <class Names> void fcbName(Names names, uint16_t pos, uint8_t* to) {
    uint16_t last = pos;
    for (uint16_t p = pos; names[p] != 0; p++)
        if (names[p] == '\\' || names[p] == '/' || names[p] == ':') last = uint16_t(p + 1);
    for (uint8_t i = 0; i < 11; i++) to[i] = ' ';
    uint8_t at = 0, end = 8;
    for (uint16_t p = last;; p++) {
        uint8_t c = names[p];
        if (c == 0) break;
        if (c == '.') {
            if (end == 11) break;
            at = 8;
            end = 11;
            continue;
        }
        if (c >= 'a' && c <= 'z') c = uint8_t(c - 0x20);
        if (at < end) to[at++] = c;
    }
}

bool sameName(const uint8_t* a, const uint8_t* b, uint16_t n) {
    for (uint16_t i = 0; i < n; i++) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

bool isOwnFile(const uint8_t* path) {
    if (ownNameCanonical) {
        // A path without a canonical name cannot be created either.
        if (!canonicalName(nearSegment(), offsetOf(path), outputName)) return true;
        return sameName(outputName, ownName, nameRoom);
    }
    fcbName(path, 0, outputName);
    return sameName(outputName, ownName, 11);
}

} // namespace

// Four bytes a step, then the rest. Moving down, a wide step reads its bytes
// before any of them is overwritten.
void BufferView::moveDown(uint16_t from, uint16_t count) const {
    uint32_t si = from, di = 0, cx = count >> 2;
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %3, %%ds\n\t"
                 "movw %3, %%es\n\t"
                 "rep movsl\n\t"
                 "movw %w4, %%cx\n\t"
                 "rep movsb\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(segment), "r"(uint32_t(count & 3))
                 : "memory");
}

namespace dos {

void dosDisplayChar(uint8_t c) {
    DosRegisters r = call(0x0200);
    r.dx = c;
    dosInterrupt(&r);
}

uint8_t dosMajorVersion() {
    DosRegisters r = call(0x3000);
    dosInterrupt(&r);
    return uint8_t(r.ax);
}

bool dosOpen(DirectoryView names, uint16_t pos, uint16_t* handle) {
    DosRegisters r = call(0x3D00);
    r.dx = pos;
    r.ds = names.segment;
    if (!dosInterrupt(&r)) return false;
    *handle = r.ax;
    ownNameCanonical = canonicalName(names.segment, pos, ownName);
    if (!ownNameCanonical) fcbName(names, pos, ownName);
    return true;
}

bool dosCreate(const uint8_t* path, uint8_t, uint16_t* handle) {
    if (isOwnFile(path)) return false;
    DosRegisters r = call(0x3C00);
    r.dx = offsetOf(path);
    if (!dosInterrupt(&r)) return false;
    uint16_t created = r.ax;
    // A device name (NUL, CON.TXT, LPT1, ...) opens that device in any
    // directory. Function 4400h tells: bit 7 of DX is set for a device. DX
    // stays 0 should the call fail, and the handle counts as a file. Called
    // in place: the register record would cost more than the call.
    uint16_t ax = 0x4400, info = 0;
    asm volatile("int $0x21" : "+a"(ax), "+d"(info) : "b"(created) : "cc");
    if (info & 0x80) {
        dosClose(created);
        return false;
    }
    *handle = created;
    return true;
}

bool dosRead(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    DosRegisters r = call(0x3F00);
    r.bx = handle;
    r.cx = count;
    r.dx = pos;
    r.ds = buffer.segment;
    if (!dosInterrupt(&r)) return false;
    *done = r.ax;
    return true;
}

bool dosWrite(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    // To DOS a write of 0 bytes cuts the file at its position instead.
    *done = 0;
    if (count == 0) return true;
    DosRegisters r = call(0x4000);
    r.bx = handle;
    r.cx = count;
    r.dx = pos;
    r.ds = buffer.segment;
    if (!dosInterrupt(&r)) return false;
    *done = r.ax;
    return r.ax == count;
}

void dosSeek(uint16_t handle, SeekOrigin origin, int32_t offset) {
    DosRegisters r = call(uint16_t(0x4200 | origin));
    r.bx = handle;
    r.cx = uint16_t(uint32_t(offset) >> 16);
    r.dx = uint16_t(offset);
    dosInterrupt(&r);
}

void dosClose(uint16_t handle) {
    DosRegisters r = call(0x3E00);
    r.bx = handle;
    dosInterrupt(&r);
}

void dosMakeDirectory(const uint8_t* path, uint8_t) {
    DosRegisters r = call(0x3900);
    r.dx = offsetOf(path);
    dosInterrupt(&r);
}

void dosEndProgram(uint8_t exitCode) {
    DosRegisters r = call(uint16_t(0x4C00 | exitCode));
    dosInterrupt(&r);
    __builtin_unreachable();
}

uint8_t* dosCommandTail() { return reinterpret_cast<uint8_t*>(uintptr_t(0x80)); }

uint8_t dosEnvironmentByte(uint16_t pos) {
    uint16_t segment = *reinterpret_cast<const uint16_t*>(uintptr_t(0x2C));
    // Without an environment the block reads as empty, with count 0.
    if (segment == 0) return 0;
    uint8_t c;
    // ES is borrowed: FS holds the directory, into which the name is copied.
    asm volatile("pushw %%es\n\t"
                 "movw %1, %%es\n\t"
                 "movb %%es:(%2), %0\n\t"
                 "popw %%es"
                 : "=q"(c)
                 : "r"(segment), "r"(uint32_t(pos)));
    return c;
}

DirectoryView dosDirectoryBuffer() { return {bufferSegment(0)}; }
InputView dosInputBuffer() { return {bufferSegment(1)}; }
WindowView dosOutputWindow() { return {bufferSegment(2)}; }

} // namespace dos

void dosStart() { front::runExtractor(run); }
