// The system calls straight to the kernel, for the freestanding extractors:
// each processor's call instruction, its call numbers, its open flags and
// its layout of the status record. Every call used here exists since Linux
// 2.6.39 at the latest.
#include "dos/linux/system.h"

namespace sys {

namespace {

#if !defined(__x86_64__) && !defined(__i386__) && !defined(__arm__) && !defined(__aarch64__) &&    \
    !(defined(__riscv) && __riscv_xlen == 64)
#error "no system calls for this processor"
#endif

// A call's number on this processor, from its row of the table below.
constexpr long number([[maybe_unused]] long x86_64, [[maybe_unused]] long i386,
                      [[maybe_unused]] long arm, [[maybe_unused]] long generic) {
#if defined(__x86_64__)
    return x86_64;
#elif defined(__i386__)
    return i386;
#elif defined(__arm__)
    return arm;
#else
    return generic; // the newer ports' common table: ARM64, RISC-V
#endif
}

// clang-format off
//                                      x86-64  i386   ARM  generic
const long callRead          = number(      0,     3,    3,  63);
const long callWrite         = number(      1,     4,    4,  64);
const long callClose         = number(      3,     6,    6,  57);
// Used only to rewind a directory to offset 0, so the 32-bit ports' call with its 32-bit offset is
// enough.
const long callSeek          = number(      8,    19,   19,  62);
const long callControl       = number(     16,    54,   54,  29);
const long callSignalMask    = number(     14,   175,  175, 135);
const long callReadAt        = number(     17,   180,  180,  67); // pread64
const long callListNames     = number(    217,   220,  217,  61); // getdents64
const long callExit          = number(    231,   252,  248,  94); // exit_group
const long callOpen          = number(    257,   295,  322,  56); // openat
const long callMakeDirectory = number(    258,   296,  323,  34); // mkdirat
const long callStatus        = number(    262,   300,  327,  79); // newfstatat, fstatat64
const long callUnlink        = number(    263,   301,  328,  35); // unlinkat
const long callAccess        = number(    269,   307,  334,  48); // faccessat
// clang-format on

long call(long n, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
#if defined(__x86_64__)
    // No constraint letter names r10, r8 or r9, hence the register variables. The instruction
    // itself overwrites rcx and r11, and "memory" is needed because the kernel reads and writes
    // through pointers the compiler sees only as integers.
    register long r10 asm("r10") = d, r8 asm("r8") = e, r9 asm("r9") = f;
    long r;
    asm volatile("syscall"
                 : "=a"(r)
                 : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                 : "rcx", "r11", "memory");
    // The kernel answers a failure as the negated error number, which is what system.h promises,
    // so it passes through unchanged.
    return r;
#elif defined(__i386__)
    // EBP holds the sixth argument; none of the calls here takes one.
    (void)f;
    long r;
    asm volatile("int $0x80" : "=a"(r) : "a"(n), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e) : "memory");
    return r;
#elif defined(__arm__)
    // r0 carries the first argument in and the result out, hence "+r" below; the call number
    // travels in r7.
    register long r0 asm("r0") = a, r1 asm("r1") = b, r2 asm("r2") = c, r3 asm("r3") = d;
    register long r4 asm("r4") = e, r5 asm("r5") = f, r7 asm("r7") = n;
    asm volatile("svc 0"
                 : "+r"(r0)
                 : "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5), "r"(r7)
                 : "memory");
    return r0;
#elif defined(__aarch64__)
    register long x0 asm("x0") = a, x1 asm("x1") = b, x2 asm("x2") = c, x3 asm("x3") = d;
    register long x4 asm("x4") = e, x5 asm("x5") = f, x8 asm("x8") = n;
    asm volatile("svc 0"
                 : "+r"(x0)
                 : "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5), "r"(x8)
                 : "memory");
    return x0;
#else
    register long a0 asm("a0") = a, a1 asm("a1") = b, a2 asm("a2") = c, a3 asm("a3") = d;
    register long a4 asm("a4") = e, a5 asm("a5") = f, a7 asm("a7") = n;
    asm volatile("ecall"
                 : "+r"(a0)
                 : "r"(a1), "r"(a2), "r"(a3), "r"(a4), "r"(a5), "r"(a7)
                 : "memory");
    return a0;
#endif
}

// A long is as wide as a pointer on these processors, so no address is cut.
long arg(const void* p) { return long(p); }

const int readOnly = 0, writeOnly = 1, create = 0100, exclusive = 0200, noWait = 04000;
const int closeOnExec = 02000000, pathAlone = 010000000;
#if defined(__arm__) || defined(__aarch64__)
// ARM swaps values with the others: 0100000 is noFollow here but largeFile below. With the wrong
// row, links would be followed without any error.
const int mustBeDirectory = 040000, noFollow = 0100000, largeFile = 0400000;
#else
const int mustBeDirectory = 0200000, noFollow = 0400000, largeFile = 0100000;
#endif
const long noFollowAt = 0x100, emptyPathAt = 0x1000;

// The kernel's status record of the call above: its own layout on x86-64,
// the generic one on the newer ports, and the 64-bit one of the 32-bit
// ports, whose inode stands at the end.
#if defined(__x86_64__)
struct KernelStatus {
    uint64_t dev, ino, nlink;
    uint32_t mode, uid, gid, pad;
    uint64_t rdev;
    int64_t size, blksize, blocks;
    uint64_t times[6], unused[3];
};
#elif defined(__i386__) || defined(__arm__)
// One declaration serves both ports through their alignment of long long: i386 aligns it to 4
// bytes, putting size at 44 and the whole at 96 bytes; ARM aligns it to 8, giving 48 and 104.
struct KernelStatus {
    unsigned long long dev;
    unsigned char pad0[4];
    // Only the low 32 bits of the inode; convert takes the full one at the end, so that
    // outputCreate's comparison with the archive is exact.
    unsigned long shortIno;
    unsigned int mode, nlink;
    unsigned long uid, gid;
    unsigned long long rdev;
    unsigned char pad3[4];
    long long size;
    unsigned long blksize;
    unsigned long long blocks;
    unsigned long times[6];
    unsigned long long ino;
};
#else
struct KernelStatus {
    uint64_t dev, ino;
    uint32_t mode, nlink, uid, gid;
    uint64_t rdev, pad1;
    int64_t size;
    int32_t blksize, pad2;
    int64_t blocks;
    int64_t times[6];
    uint32_t unused[2];
};
#endif

// The callers pass `k` by reference beside the call that fills it, so its contents are read only
// here, after the call. On failure `status` is left untouched.
long convert(long r, const KernelStatus& k, Status* status) {
    if (r < 0) return r;
    status->device = k.dev;
    status->inode = k.ino;
    status->size = uint64_t(k.size);
    // The type is in the top bits of the mode: 0100644 leaves 0100000, a regular file, and 0120777
    // leaves 0120000, a link.
    uint32_t type = k.mode & 0170000;
    status->kind = type == 0100000   ? regularFile
                   : type == 0040000 ? directory
                   : type == 0120000 ? symbolicLink
                                     : otherKind;
    return 0;
}

// Every descriptor is opened through here, so none survives an exec, and the 32-bit ports can open
// files of 2 GiB and more. `mode` counts only together with `create`.
long openAt(int at, const char* name, int flags, int mode = 0) {
    return call(callOpen, at, arg(name), flags | closeOnExec | largeFile, mode);
}

} // namespace

long statusAt(int at, const char* name, bool follow, Status* status) {
    KernelStatus k;
    return convert(call(callStatus, at, arg(name), arg(&k), follow ? 0 : noFollowAt), k, status);
}

// emptyPathAt turns the same call onto the descriptor itself, so one record layout and one convert
// serve both.
long statusOf(int fd, Status* status) {
    KernelStatus k;
    return convert(call(callStatus, fd, arg(""), arg(&k), emptyPathAt), k, status);
}

int openForReading(const char* path) {
    return int(openAt(workingDirectory, path, readOnly | noWait));
}

int openDirectory(int at, const char* name, bool follow, bool pathOnly) {
    // mustBeDirectory matters with pathAlone too: with noFollow alone, that would open a link
    // itself instead of failing. A descriptor opened this way can anchor relative calls but cannot
    // be listed.
    int flags = (pathOnly ? pathAlone : readOnly | noWait) | mustBeDirectory;
    return int(openAt(at, name, follow ? flags : flags | noFollow));
}

int createFile(int at, const char* name) {
    // `exclusive` makes the kernel check and create in one step: a name that appears after
    // outputCreate looked gives -exists and is not opened. The umask still reduces 0666.
    return int(openAt(at, name, writeOnly | create | exclusive | noFollow, 0666));
}

long makeDirectory(int at, const char* name) {
    return call(callMakeDirectory, at, arg(name), 0777);
}

// Flags of 0 remove files and links only; a directory is refused.
long removeFile(int at, const char* name) { return call(callUnlink, at, arg(name), 0); }

// 2 asks for write permission. The kernel judges by the real user, not the effective one, and
// follows links; outputCreate has turned links away before it asks.
long mayWrite(int at, const char* name) { return call(callAccess, at, arg(name), 2); }

long read(int fd, void* to, size_t count) { return call(callRead, fd, arg(to), long(count)); }

long readAt(int fd, void* to, size_t count, uint64_t offset) {
#if defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
    return call(callReadAt, fd, arg(to), long(count), long(offset));
#elif defined(__i386__)
    // The offset goes as two halves, low first: 0x100000010 becomes 0x10 and 1.
    return call(callReadAt, fd, arg(to), long(count), long(uint32_t(offset)),
                long(uint32_t(offset >> 32)));
#else
    // A 64-bit argument takes an even pair of registers: r3 stays unused.
    return call(callReadAt, fd, arg(to), long(count), 0, long(uint32_t(offset)),
                long(uint32_t(offset >> 32)));
#endif
}

// May write fewer bytes than asked, and an interrupted call is not repeated here; callers must go
// on from the count returned.
long write(int fd, const void* from, size_t count) {
    return call(callWrite, fd, arg(from), long(count));
}

// The result is dropped on purpose: Linux frees the descriptor even when close reports an
// interruption, and a second try could close a newer one.
void close(int fd) { call(callClose, fd); }

bool isTerminal(int fd) {
    // The kernel fills this without knowing its size; its record takes 36 bytes.
    alignas(8) uint8_t settings[64];
    return call(callControl, fd, 0x5401, arg(settings)) == 0; // TCGETS
}

long startListing(Listing& l, int fd) {
    l.fd = fd;
    l.held = l.taken = 0;
    l.failed = false;
    // The descriptor stays open between listings, and scan may start over halfway, so the position
    // must be put back to the first name.
    long r = call(callSeek, fd, 0, 0);
    return r < 0 ? r : 0;
}

// The name points into `bytes` and lasts only until a later call refills them, so a caller that
// keeps it must copy it, as scan does.
const char* nextName(Listing& l) {
    if (l.taken == l.held) {
        long n = call(callListNames, l.fd, arg(l.bytes), long(sizeof l.bytes));
        // 0 is the plain end of the directory; only a negative answer means that names may be
        // missing.
        l.failed = n < 0;
        if (n <= 0) return nullptr;
        l.held = size_t(n);
        l.taken = 0;
    }
    // A record: inode (8 bytes), offset (8), its length (2), type (1), name.
    const uint8_t* record = l.bytes + l.taken;
    // Low byte first: 0x18 and 0x01 make 280. The kernel hands out whole records only, so `taken`
    // ends exactly on `held`.
    l.taken += size_t(record[16] | record[17] << 8);
    return reinterpret_cast<const char*>(record + 19);
}

// Nothing to release: the descriptor belongs to the caller, which goes on using it.
void endListing(Listing&) {}

void ignoreBrokenPipe() {
    // Signal n is bit n - 1 of the mask. With the signal blocked, a write to a closed pipe returns
    // an error instead of ending the process.
    uint64_t pipeSignal = uint64_t(1) << (13 - 1);                   // SIGPIPE
    // The last argument is the size of the kernel's mask, 8 bytes; another size is refused.
    call(callSignalMask, 0, arg(&pipeSignal), 0, sizeof pipeSignal); // SIG_BLOCK
}

void exit(int code) {
    // The call does not come back; the loop lets the compiler see that this function never
    // returns.
    for (;;) call(callExit, code);
}

} // namespace sys
