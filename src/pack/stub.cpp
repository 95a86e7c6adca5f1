/*
 * Checks that a program's own headers keep what is loaded from it within its bytes. stubProblem
 * picks the MZ or ELF check by the first bytes, and only a stub that passes it is searched for an
 * archive. The header checks read fields through number, which gives 0 past the end, and the ELF
 * check tests ranges with insideBytes before relying on them.
 */
#include "pack/stub.h"

#include <algorithm>

#include "format/archive_layout.h"

namespace pack {

namespace {

// Whether `size` bytes from `offset` on lie within `b`, without overflow.
bool insideBytes(const Bytes& b, uint64_t offset, uint64_t size) {
    // The subtraction runs only once offset is known not to exceed the size, so it cannot wrap,
    // while offset + size could with 64-bit header fields.
    return offset <= b.size() && size <= b.size() - offset;
}

// Little- or big-endian numbers of `width` bytes at `at`; 0 past the end.
uint64_t number(const Bytes& b, size_t at, int width, bool little) {
    if (at + size_t(width) > b.size()) return 0;
    uint64_t v = 0;
    for (int i = 0; i < width; i++) {
        // The most significant byte is taken first: little-endian 34 12 is read from its end and
        // gives 0x1234.
        uint8_t byte = b[at + size_t(little ? width - 1 - i : i)];
        v = v << 8 | byte;
    }
    return v;
}

Problem mzProblem(const Bytes& b) {
    const size_t headerSize = 28; // up to the relocation table's offset
    if (b.size() < headerSize) return ProblemCode::mzTooShort;
    uint64_t lastPage = number(b, 2, 2, true), pages = number(b, 4, 2, true);
    uint64_t headerParagraphs = number(b, 8, 2, true);
    // Zero pages must be refused before pages - 1 is computed below, where it would wrap. With 3
    // pages and a lastPage of 100 the image ends at 2 * 512 + 100 = 1124.
    if (pages == 0 || lastPage >= 512) return ProblemCode::mzNoLoadImage;
    // The load image is the header's count of 512-byte pages, the last one
    // holding lastPage bytes unless that is 0.
    uint64_t imageEnd = (pages - 1) * 512 + (lastPage == 0 ? 512 : lastPage);
    if (headerParagraphs * 16 > imageEnd) return ProblemCode::mzHeaderBeyondImage;
    if (imageEnd > b.size()) return {ProblemCode::mzImageBeyondStub, imageEnd, b.size()};
    return {};
}

Problem elfProblem(const Bytes& b) {
    // A stub too short for these bytes gets 0, which the next test refuses.
    const int elfClass = b.size() > 4 ? b[4] : 0, data = b.size() > 5 ? b[5] : 0;
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2))
        return ProblemCode::elfDamaged;
    const bool wide = elfClass == 2, little = data == 1;
    const int word = wide ? 8 : 4;
    const size_t headerSize = wide ? 64 : 52;
    if (b.size() < headerSize) return ProblemCode::elfTooShort;
    const uint64_t type = number(b, 16, 2, little), entry = number(b, 24, word, little);
    const uint64_t phoff = number(b, wide ? 32 : 28, word, little);
    const uint64_t phentsize = number(b, wide ? 54 : 42, 2, little);
    const uint64_t phnum = number(b, wide ? 56 : 44, 2, little);
    const uint64_t executable = 2, shared = 3, loadable = 1;
    // A position-independent executable is a shared object with an entry.
    if (type != executable && !(type == shared && entry != 0)) return ProblemCode::elfNotExecutable;
    // Both factors are 16-bit fields, so their product fits easily. The minimum entry size keeps
    // the fields read below inside their entry, and a larger entry is stepped over by its own
    // size.
    if (phnum == 0 || phentsize < uint64_t(wide ? 56 : 32) ||
        !insideBytes(b, phoff, phnum * phentsize))
        return ProblemCode::elfNoProgramHeaders;
    bool loads = false;
    for (uint64_t i = 0; i < phnum; i++) {
        size_t h = size_t(phoff + i * phentsize);
        if (number(b, h, 4, little) != loadable) continue;
        uint64_t offset = number(b, h + (wide ? 8 : 4), word, little);
        // This is the segment's size in the file; memory beyond it is zero-filled by the loader
        // and takes nothing from the stub.
        uint64_t size = number(b, h + (wide ? 32 : 16), word, little);
        if (!insideBytes(b, offset, size))
            return {ProblemCode::elfSegmentBeyondStub, offset + size, b.size()};
        loads = true;
    }
    if (!loads) return ProblemCode::elfLoadsNothing;
    return {};
}

bool carriesArchive(const Bytes& b) {
    auto read = [&](uint64_t offset, uint8_t* to, size_t count) {
        std::copy_n(b.data() + offset, count, to);
        return true;
    };
    // Required by the search but not used afterwards: only whether a header was found counts.
    uint32_t offset;
    uint8_t header[archiveHeaderSize];
    return format::findArchiveHeader(b.size(), read, offset, header) == format::ArchiveEnd::found;
}

} // namespace

bool isDosStub(const Bytes& stub) {
    return stub.size() >= 2 &&
           ((stub[0] == 'M' && stub[1] == 'Z') || (stub[0] == 'Z' && stub[1] == 'M'));
}

Problem stubProblem(const Bytes& stub) {
    if (stub.empty()) return ProblemCode::stubEmpty;
    Problem p;
    // A Windows program also starts with MZ, so it is judged here by its MZ header alone.
    if (isDosStub(stub))
        p = mzProblem(stub);
    else if (stub.size() >= 4 && stub[0] == 0x7F && stub[1] == 'E' && stub[2] == 'L' &&
             stub[3] == 'F')
        p = elfProblem(stub);
    else
        return ProblemCode::notAProgram;
    if (!p && carriesArchive(stub)) p = ProblemCode::stubCarriesArchive;
    return p;
}

} // namespace pack
