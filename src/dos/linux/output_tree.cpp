#include "dos/linux/output_tree.h"

#include "dos/common/name_match.h"
#include "dos/common/path_parts.h"
#include "dos/common/same_string.h"
#include "dos/linux/console.h"
#include "dos/linux/host_path.h"
#include "format/names.h"

using namespace dos::common;

namespace dos::linuxhost {

namespace {

using format::outputPathSize;

// The directories known at once: the destination, then levels below it.
// More than the levels of any output path, so that a path's chain is always
// known; beyond that the least recently used levels without known
// subdirectories are forgotten.
const unsigned recordCount = 128;
const uint8_t none = 0xFF;
const uint8_t destinationRecord = 0;
// Directories held open at most besides the destination. A process that
// runs out of descriptors sooner gives one up at each refusal instead, down
// to one at a time.
const unsigned mostOpen = 64;

struct Directory {
    bool inUse;
    bool pathOnly;    // opened for its path alone, for want of leave to read it
    bool listed;      // every name it holds has its keys in a filter
    bool large;       // the large filter holds them
    uint8_t parent;   // none for the destination
    uint8_t children; // known levels whose parent it is
    uint8_t failedAt; // with `failure`: this level or the one above at fault
    int fd;           // -1 while closed
    long failure;     // why it cannot be entered (console.h); 0 when it can
    uint32_t lastUse;
    uint32_t serial;               // the seed of its names' keys
    char dosName[outputPathSize];  // as the extractor formed it
    char hostName[outputPathSize]; // as found or made
};

Directory records[recordCount];
// The destination as the extractor formed it, and as the host names it.
uint8_t destinationDos[outputPathSize];
uint8_t destinationDosLength;
char destinationPath[hostPathRoom];

unsigned openCount;
uint32_t uses, serials;
sys::Listing listing;
// Where and why the last step failed that left no mark on a known level.
char failedWhere[outputWhereRoom];
long failedCause;
// Why the first level of the destination that was to be made could not be:
// the reason the destination is missing, once it is opened.
long destinationUnmade;

// The filters of name keys, each of 64-bit words: a key sets six bits of
// one word, so that a test costs one load. A level's keys are seeded by its
// serial, so that all levels share the filters. The small one takes the
// names of the levels the run makes and of small ones; a level found to
// hold more names than it should take is listed again into the large one:
// there half a million names still leave a key that was never set about one
// chance in ten thousand of passing for one, which costs one more listing. Only the pages used are
// ever touched, so a run that meets no large directory never touches the large filter.
const unsigned smallWordBits = 12, largeWordBits = 18; // 32 KiB and 2 MiB
const unsigned mostSmallNames = 1024;
uint64_t smallFilter[1u << smallWordBits], largeFilter[1u << largeWordBits];
bool filtersUsed;

enum KeyKind : uint8_t { lowerKey, upperKey };
enum Fold : uint8_t { asIs, lowerCase, upperCase };

// A key is of the ASCII lower case of a name, or of its upper case as the
// extractor forms names; the names the extractor forms are upper case
// already.
uint64_t keyOf(uint32_t serial, KeyKind kind, Fold fold, const char* name) {
    uint64_t h = 0xCBF29CE484222325u ^ (uint64_t(serial) << 1 | kind);
    for (; *name != 0; name++) {
        uint8_t c = uint8_t(*name);
        c = fold == lowerCase ? asciiLowerCase(c) : fold == upperCase ? format::upcase(c) : c;
        h = (h ^ c) * 0x100000001B3u;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    return h ^ (h >> 33);
}

uint64_t bitsOf(uint64_t key) {
    uint64_t bits = 0;
    for (int i = 0; i < 6; i++) bits |= uint64_t(1) << (key >> (6 * i) & 63);
    return bits;
}

uint64_t& wordOf(bool large, uint64_t key) {
    return large ? largeFilter[key >> (64 - largeWordBits)]
                 : smallFilter[key >> (64 - smallWordBits)];
}

// An existing name answers to a name the extractor formed when their ASCII
// lower cases are the same, or when its upper case is that name. For a name
// of bytes below 0x7B the second implies the first, so one key, of the lower
// case, stands for both; only other names need a key of their upper case,
// and only names the extractor formed with a byte from 0x5B up can be the
// upper case of one.
bool hasByteFrom(const char* name, uint8_t least) {
    for (; *name != 0; name++)
        if (uint8_t(*name) >= least) return true;
    return false;
}

void addKey(const Directory& d, uint64_t key) { wordOf(d.large, key) |= bitsOf(key); }

bool hasKey(const Directory& d, uint64_t key) {
    return (wordOf(d.large, key) & bitsOf(key)) == bitsOf(key);
}

void addName(const Directory& d, const char* existing) {
    addKey(d, keyOf(d.serial, lowerKey, lowerCase, existing));
    if (hasByteFrom(existing, 0x7B)) addKey(d, keyOf(d.serial, upperKey, upperCase, existing));
    filtersUsed = true;
}

bool mayHaveAnswering(const Directory& d, const char* dosName) {
    return hasKey(d, keyOf(d.serial, lowerKey, lowerCase, dosName)) ||
           (hasByteFrom(dosName, 0x5B) && hasKey(d, keyOf(d.serial, upperKey, asIs, dosName)));
}

void copy(char* to, const char* from) {
    while ((*to++ = *from++) != 0) {}
}

bool isDots(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Appends `name` to the host path of n bytes at `out`, behind a separator.
size_t appendLevel(char* out, size_t n, const char* name) {
    if (n != 0 && out[n - 1] != '/' && n + 1 < outputWhereRoom) out[n++] = '/';
    for (; *name != 0 && n + 1 < outputWhereRoom; name++) out[n++] = *name;
    out[n] = 0;
    return n;
}

// The host path of level `i`, and of `name` in it when one is given.
void whereOf(uint8_t i, const char* name, char* out) {
    uint8_t chain[outputPathSize];
    unsigned depth = 0;
    for (uint8_t at = i; at != destinationRecord; at = records[at].parent) chain[depth++] = at;
    size_t n = appendLevel(out, 0, destinationPath);
    while (depth != 0) n = appendLevel(out, n, records[chain[--depth]].hostName);
    if (name != nullptr) appendLevel(out, n, name);
}

void failAt(uint8_t i, const char* name, long cause) {
    whereOf(i, name, failedWhere);
    failedCause = cause;
}

void closeLevel(Directory& d) {
    if (d.fd < 0) return;
    sys::close(d.fd);
    d.fd = -1;
    openCount--;
}

// Closes the least recently used directory but the destination and `keep`;
// false when there is none open.
bool closeOldest(uint8_t keep) {
    Directory* oldest = nullptr;
    for (unsigned i = 1; i < recordCount; i++) {
        Directory& d = records[i];
        if (i == keep || !d.inUse || d.fd < 0) continue;
        if (oldest == nullptr || d.lastUse < oldest->lastUse) oldest = &d;
    }
    if (oldest == nullptr) return false;
    closeLevel(*oldest);
    return true;
}

bool outOfDescriptors(long r) { return r == -sys::processFull || r == -sys::systemFull; }

// Runs `open`, which answers a descriptor or a failure; while the process is
// out of descriptors, it gives up a directory of its own and tries again.
template <class Open> long withRoom(uint8_t keep, Open open) {
    for (;;) {
        long r = open();
        if (!outOfDescriptors(r) || !closeOldest(keep)) return r;
    }
}

// Why `name` in `at` is no directory to enter.
long whyNotEntered(int at, const char* name, long error) {
    sys::Status st;
    if (sys::statusAt(at, name, false, &st) == 0 && st.kind == sys::symbolicLink)
        return causeSymbolicLink;
    return error;
}

// The descriptor of level `i`, opened as needed relative to the level above,
// which is held meanwhile; -1 when it cannot be had, with the cause kept in
// the level when it will not pass, and told in failedWhere either way.
int descriptor(uint8_t i) {
    Directory& d = records[i];
    if (d.failure != 0) {
        whereOf(d.failedAt, nullptr, failedWhere);
        failedCause = d.failure;
        return -1;
    }
    if (d.fd >= 0) {
        d.lastUse = ++uses;
        return d.fd;
    }
    int at = descriptor(d.parent);
    if (at < 0) {
        if (records[d.parent].failure != 0) {
            d.failure = records[d.parent].failure;
            d.failedAt = records[d.parent].failedAt;
        }
        return -1;
    }
    if (openCount >= mostOpen) closeOldest(d.parent);
    auto open = [&] { return sys::openDirectory(at, d.hostName, false, d.pathOnly); };
    long fd = withRoom(d.parent, open);
    if (fd == -sys::noAccess && !d.pathOnly) {
        d.pathOnly = true;
        fd = withRoom(d.parent, open);
    }
    if (fd < 0) {
        long cause = whyNotEntered(at, d.hostName, -fd);
        failAt(d.parent, d.hostName, cause);
        if (!outOfDescriptors(fd)) {
            d.failure = cause;
            d.failedAt = i;
        }
        return -1;
    }
    d.fd = int(fd);
    d.lastUse = ++uses;
    openCount++;
    return d.fd;
}

// Lists level `i`, open at `at`: the first name that answers to `name` goes
// to `found`. A level not listed before has every name's keys put into a
// filter on the way.
bool scan(uint8_t i, int at, const char* name, char* found) {
    Directory& d = records[i];
    if (withRoom(i, [&] { return sys::startListing(listing, at); }) < 0) return false;
    bool adding = !d.listed, got = false;
    unsigned count = 0;
    while (const char* e = sys::nextName(listing)) {
        if (isDots(e)) continue;
        if (adding && ++count > mostSmallNames && !d.large) {
            // Too many for the small filter: from the start into the large one.
            sys::endListing(listing);
            d.large = true;
            return scan(i, at, name, found);
        }
        if (adding) addName(d, e);
        if (!got && answersTo(e, name)) {
            copy(found, e);
            got = true;
            if (!adding) break;
        }
    }
    if (adding && !listing.failed) d.listed = true;
    sys::endListing(listing);
    return got;
}

// The existing name in level `i`, open at `at`, that answers to `name`: the
// name itself, else the first listed that answers; `st` tells what it is.
// A level whose names are all in the filter answers for a name without a
// key at once: not even the name itself is there.
bool find(uint8_t i, int at, const char* name, char* found, sys::Status* st) {
    const Directory& d = records[i];
    if (d.listed && !mayHaveAnswering(d, name)) return false;
    if (sys::statusAt(at, name, false, st) == 0) {
        copy(found, name);
        return true;
    }
    if (d.pathOnly || !scan(i, at, name, found)) return false;
    return sys::statusAt(at, found, false, st) == 0;
}

// A new level below `parent`, or the place of the least recently used one
// without known levels below it.
uint8_t newLevel(uint8_t parent) {
    uint8_t pick = none;
    for (unsigned i = 1; i < recordCount && pick == none; i++)
        if (!records[i].inUse) pick = uint8_t(i);
    if (pick == none) {
        for (unsigned i = 1; i < recordCount; i++) {
            const Directory& d = records[i];
            if (i == parent || d.children != 0) continue;
            if (pick == none || d.lastUse < records[pick].lastUse) pick = uint8_t(i);
        }
        closeLevel(records[pick]);
        records[records[pick].parent].children--;
    }
    Directory& d = records[pick];
    d = Directory{};
    d.inUse = true;
    d.fd = -1;
    d.parent = parent;
    d.serial = ++serials;
    d.lastUse = ++uses;
    records[parent].children++;
    return pick;
}

// Whether the destination is set up and path[0, end) is of it.
bool ofDestination(const uint8_t* path, uint8_t storedStart, uint8_t end) {
    if (!records[destinationRecord].inUse || storedStart != destinationDosLength) return false;
    for (uint8_t i = 0; i < end; i++)
        if (path[i] != destinationDos[i]) return false;
    return true;
}

// The destination, opened once with links followed: the user chose it.
uint8_t destination(const uint8_t* path, uint8_t storedStart) {
    if (ofDestination(path, storedStart, storedStart)) return destinationRecord;
    if (records[destinationRecord].inUse) outputForget();
    Directory& d = records[destinationRecord];
    d = Directory{};
    d.inUse = true;
    d.parent = none;
    d.serial = ++serials;
    char dos[outputPathSize];
    for (uint8_t i = 0; i < storedStart; i++) dos[i] = char(destinationDos[i] = path[i]);
    dos[storedStart] = 0;
    destinationDosLength = storedStart;
    if (!hostPath(dos, destinationPath, sizeof destinationPath)) destinationPath[0] = 0;
    if (destinationPath[0] == 0) copy(destinationPath, "."); // the current directory
    auto open = [&] {
        return sys::openDirectory(sys::workingDirectory, destinationPath, true, d.pathOnly);
    };
    long fd = withRoom(none, open);
    if (fd == -sys::noAccess) {
        d.pathOnly = true;
        fd = withRoom(none, open);
    }
    d.fd = fd < 0 ? -1 : int(fd);
    if (fd < 0) {
        d.failure = whyNotEntered(sys::workingDirectory, destinationPath, -fd);
        if (d.failure == sys::noEntry && destinationUnmade != 0) d.failure = destinationUnmade;
        d.failedAt = destinationRecord;
    }
    destinationUnmade = 0;
    return destinationRecord;
}

uint8_t childNamed(uint8_t parent, const char* dosName) {
    for (unsigned i = 1; i < recordCount; i++) {
        const Directory& d = records[i];
        if (d.inUse && d.parent == parent && sameString(d.dosName, dosName)) return uint8_t(i);
    }
    return none;
}

// The level `name` below `parent`, found, or made when `make` is set; none
// when it is missing and not to be made, or out of reach for now.
uint8_t enter(uint8_t parent, const char* name, bool make) {
    int at = descriptor(parent);
    if (at < 0 && records[parent].failure == 0) return none;
    char host[outputPathSize];
    copy(host, name);
    long failure = 0;
    bool made = false;
    if (at < 0) {
        failure = records[parent].failure;
    } else if (sys::Status st; find(parent, at, name, host, &st)) {
    } else if (!make) {
        failAt(parent, name, sys::noEntry);
        return none;
    } else if (long r = sys::makeDirectory(at, name); r == 0) {
        made = true;
        if (records[parent].listed) addName(records[parent], name);
    } else if (r != -sys::exists) {
        failure = -r;
    }
    uint8_t i = newLevel(parent);
    Directory& d = records[i];
    copy(d.dosName, name);
    copy(d.hostName, host);
    d.listed = made; // new, so empty
    d.failure = failure;
    d.failedAt = at < 0 ? records[parent].failedAt : i;
    return i;
}

// The level that path[storedStart, end) names.
uint8_t directoryAt(const uint8_t* path, uint8_t storedStart, uint8_t end, bool make) {
    uint8_t at = destination(path, storedStart);
    for (uint8_t p = storedStart; p < end;) {
        if (isSeparator(path[p])) {
            p++;
            continue;
        }
        char name[outputPathSize];
        uint8_t n = 0;
        for (; p < end && !isSeparator(path[p]); p++) name[n++] = char(path[p]);
        name[n] = 0;
        uint8_t child = childNamed(at, name);
        if (child == none) child = enter(at, name, make);
        if (child == none) return none;
        records[child].lastUse = ++uses;
        at = child;
    }
    return at;
}

// Where the last component of path[storedStart, end) begins.
uint8_t lastComponent(const uint8_t* path, uint8_t storedStart, uint8_t end) {
    uint8_t at = end;
    while (at > storedStart && !isSeparator(path[at - 1])) at--;
    return at;
}

// The level that holds the file `path` names, and the file's name.
uint8_t fileLevel(const uint8_t* path, uint8_t storedStart, char* name) {
    uint8_t end = pathLength(path), start = lastComponent(path, storedStart, end);
    for (uint8_t i = start; i <= end; i++) name[i - start] = char(path[i]);
    return directoryAt(path, storedStart, start > storedStart ? uint8_t(start - 1) : storedStart,
                       false);
}

int refuse(const char* where, long cause) {
    consoleNoteFailure(where, cause);
    return -1;
}

} // namespace

void outputMakeDirectory(const uint8_t* path, uint8_t storedStart) {
    uint8_t length = pathLength(path);
    if (length >= storedStart) {
        directoryAt(path, storedStart, length, true);
        return;
    }
    // The destination's own levels, which may hold links; once it is open
    // they are all there.
    if (ofDestination(path, storedStart, length)) return;
    char host[hostPathRoom];
    if (!hostPath(reinterpret_cast<const char*>(path), host, sizeof host)) return;
    long r = sys::makeDirectory(sys::workingDirectory, host);
    // A level missing above is told by the one that could not be made.
    if (r != 0 && r != -sys::exists && r != -sys::noEntry && destinationUnmade == 0)
        destinationUnmade = -r;
}

bool outputExists(const uint8_t* path, uint8_t storedStart, char* where) {
    char name[outputPathSize], found[outputPathSize];
    uint8_t i = fileLevel(path, storedStart, name);
    int at = i == none ? -1 : descriptor(i);
    sys::Status st;
    if (at < 0 || !find(i, at, name, found, &st)) return false;
    whereOf(i, found, where);
    return true;
}

int outputCreate(const uint8_t* path, uint8_t storedStart, const sys::Status* archive,
                 char* where) {
    char name[outputPathSize], found[outputPathSize];
    uint8_t i = fileLevel(path, storedStart, name);
    if (i == none) {
        where[0] = 0;
        return refuse(failedWhere, failedCause);
    }
    whereOf(i, name, where);
    int at = descriptor(i);
    if (at < 0) return refuse(failedWhere, failedCause);
    auto create = [&](const char* n) {
        return withRoom(i, [&] { return sys::createFile(at, n); });
    };
    sys::Status st;
    long r = 0;
    if (!find(i, at, name, found, &st)) {
        long fd = create(name);
        if (fd >= 0) {
            if (records[i].listed) addName(records[i], name);
            return int(fd);
        }
        if (fd != -sys::exists) return refuse(where, -fd);
        // Made meanwhile, or in a level that cannot be listed.
        copy(found, name);
        r = sys::statusAt(at, found, false, &st);
    }
    whereOf(i, found, where);
    if (r == 0) {
        if (st.kind == sys::symbolicLink) return refuse(where, causeSymbolicLink);
        if (st.kind != sys::regularFile) return refuse(where, causeNotRegularFile);
        if (archive != nullptr && st.device == archive->device && st.inode == archive->inode)
            return refuse(where, causeArchiveItself);
        // A file that may not be written stays, as it would when written in
        // place, and as DOS keeps a read-only file.
        if (long w = sys::mayWrite(at, found); w != 0) return refuse(where, -w);
        // Replaced, not cut: another link to it keeps its contents.
        if (long u = sys::removeFile(at, found); u != 0) return refuse(where, -u);
    } else if (r != -sys::noEntry) {
        return refuse(where, -r);
    }
    long fd = create(found);
    return fd >= 0 ? int(fd) : refuse(where, -fd);
}

void outputForget() {
    for (Directory& d : records) {
        if (d.inUse && d.fd >= 0) sys::close(d.fd);
        d.inUse = false;
        d.fd = -1;
    }
    if (filtersUsed) {
        __builtin_memset(smallFilter, 0, sizeof smallFilter);
        __builtin_memset(largeFilter, 0, sizeof largeFilter);
    }
    filtersUsed = false;
    openCount = 0;
    destinationUnmade = 0;
}

} // namespace dos::linuxhost
