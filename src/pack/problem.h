// What the packer finds wrong with a name, a stub, a directory or a file of
// an archive: a code, with the figures and names its words need. The words
// are written once, in describe(); tests and fuzzers compare codes.
#pragma once
#include <cstdint>
#include <string>

namespace pack {

enum class ProblemCode : uint8_t {
    none,
    // A path component that cannot be stored: name[0] is the component,
    // figure[0] a byte.
    emptyName,
    dotName,
    byteEndsName,
    byteNotAscii,
    barByte,
    backslash,
    colon,
    slash,
    notDos83,
    notDosCharacter,
    deviceName,
    notExe,
    // A stub that cannot run an archive: figure[0] an image's or segment's
    // end, figure[1] the stub's size.
    stubEmpty,
    notAProgram,
    mzTooShort,
    mzNoLoadImage,
    mzHeaderBeyondImage,
    mzImageBeyondStub,
    elfDamaged,
    elfTooShort,
    elfNotExecutable,
    elfNoProgramHeaders,
    elfSegmentBeyondStub,
    elfLoadsNothing,
    stubCarriesArchive,
    // A directory too large: figure[0] the files, figure[1] the bytes it
    // would take, figure[2] how many of the files fit.
    directoryTooLarge,
    // A file of an archive that fails its test: figure[0] its data offset,
    // the bytes left unread or those it decodes to, figure[1] its size.
    noPackedHeader,
    dataBeyondArchive,
    streamDamaged,
    chunkTooLarge,
    packedCrcWrong,
    unpackedCrcWrong,
    streamEndsEarly,
    decodedSizeWrong,
    // Entries that cannot all be as written: name[0] and name[1] the files.
    entryOutsideData,
    entriesOverlap,
    // A file that the extractor would not write where its stored names say:
    // name[0] the path it would write or the level it refuses, figure[0] a
    // byte or the path's length, figure[1] the longest path it writes.
    nameCutShort,
    pathTooLong,
    pathAtRoot,
    levelEmpty,
    levelLeadsOut,
    levelNamesDrive,
    levelHoldsSlash,
    fileNameHoldsBackslash,
    fileNameHoldsBar,
};

struct Problem {
    ProblemCode code = ProblemCode::none;
    uint64_t figure[3] = {};
    std::string name[2];

    Problem() = default;
    Problem(ProblemCode c, uint64_t a = 0, uint64_t b = 0, uint64_t d = 0)
        : code(c), figure{a, b, d} {}
    explicit operator bool() const { return code != ProblemCode::none; }
    bool is(ProblemCode c) const { return code == c; }
};

// The words users read, as "the packed CRC is wrong"; "" for none.
std::string describe(const Problem& problem);

} // namespace pack
