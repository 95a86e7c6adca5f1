/*
 * Turns a Problem into the words a user reads. One switch picks a sentence fragment by code, and
 * the cases that need details fill them in from the figures and names. Some fragments lack a
 * subject ("is empty"), others bring their own ("the packed CRC is wrong"), so what a caller puts
 * before them has to suit the code. What a slot of figure or name means depends on the code alone:
 * whoever makes a Problem and its case here must agree on the order.
 */
#include "pack/problem.h"

#include <cstdio>

#include "format/archive_layout.h"
#include "pack/error.h"
#include "pack/storable_names.h"

namespace pack {

namespace {

// The mask keeps the low eight bits, so there are exactly two digits and the text with its
// terminator takes 5 of the 8 bytes: 10 gives "0x0A".
std::string hexByte(uint64_t b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", unsigned(b & 0xFF));
    return hex;
}

} // namespace

// A new code needs its own case: without one it falls through to the empty string at the end and
// reads like no problem at all.
std::string describe(const Problem& p) {
    const uint64_t* n = p.figure;
    // Figures default to zero, so this is merely "0" for the codes that set none.
    const std::string num = std::to_string(n[0]);
    switch (p.code) {
    case ProblemCode::none: return "";
    case ProblemCode::emptyName: return "is empty";
    case ProblemCode::dotName:
        // Only ".." is told apart; any other name under this code gets the words for a single dot.
        return p.name[0] == ".." ? "would lead out of the destination"
                                 : "would stand for the directory that holds it";
    case ProblemCode::byteEndsName:
        return "holds the byte " + hexByte(n[0]) + ", which ends a name on extraction";
    case ProblemCode::byteNotAscii:
        return "holds the byte " + hexByte(n[0]) + ", outside printable ASCII";
    case ProblemCode::barByte: return "holds '|', which upper-cases to a backslash";
    case ProblemCode::backslash: return "holds a backslash, the path separator on extraction";
    case ProblemCode::colon: return "holds ':', which names a drive on extraction";
    case ProblemCode::slash: return "holds '/'";
    case ProblemCode::notDos83: return "is not a DOS 8.3 name";
    case ProblemCode::notDosCharacter:
        // The figure goes in as a character, not a number: 43 gives '+'. The std::string in front
        // makes the plus signs join text; a bare literal plus a char would move a pointer.
        return std::string("holds '") + char(n[0]) + "', which DOS names do not allow";
    case ProblemCode::deviceName: return "is the name of a device on DOS and Windows";
    case ProblemCode::notExe: return "does not end in .EXE, which DOS needs to run it";
    case ProblemCode::stubEmpty: return "it is empty";
    case ProblemCode::notAProgram: return "it is neither an ELF nor an MZ executable";
    case ProblemCode::mzTooShort: return "it is too short for an MZ header";
    case ProblemCode::mzNoLoadImage: return "its MZ header declares no valid load image";
    case ProblemCode::mzHeaderBeyondImage: return "its MZ header is larger than its load image";
    case ProblemCode::mzImageBeyondStub:
        // Figures 70000 and 65536 read "a load image of 70000 bytes, beyond its 65536".
        return "its MZ header declares a load image of " + num + " bytes, beyond its " +
               std::to_string(n[1]) + ": DOS would load the archive as part of the program";
    case ProblemCode::elfDamaged: return "its ELF header is damaged";
    case ProblemCode::elfTooShort: return "it is too short for an ELF header";
    case ProblemCode::elfNotExecutable: return "it is an ELF file but not an executable";
    case ProblemCode::elfNoProgramHeaders: return "its ELF program headers are missing or cut off";
    case ProblemCode::elfSegmentBeyondStub:
        // Only the stub's size is told; the segment's end in figure[0] stays out of the words.
        return "a segment it loads reaches beyond its " + std::to_string(n[1]) +
               " bytes: the archive would be loaded as part of the program";
    case ProblemCode::elfLoadsNothing: return "it loads no segment";
    case ProblemCode::stubCarriesArchive:
        return "it already carries an archive (korval restub puts an archive on another "
               "extractor)";
    case ProblemCode::directoryTooLarge:
        // The limit comes from the format's constant, not from a figure, so the words follow it if
        // it changes.
        return "the directory of these " + grouped(n[0]) + " files would take " + grouped(n[1]) +
               " bytes, more than the " + grouped(format::maxDirSize) +
               " an archive can hold; the first " + grouped(n[2]) +
               " of them fit (pack fewer files, or shorter names)";
    // Here figure[0] is an offset; in streamEndsEarly it counts unread bytes, and in
    // decodedSizeWrong it is the size reached.
    case ProblemCode::noPackedHeader: return "no packed header at offset " + num;
    case ProblemCode::dataBeyondArchive: return "its data reaches past the end of the archive";
    case ProblemCode::streamDamaged: return "the packed data is damaged";
    case ProblemCode::chunkTooLarge: return "a chunk is larger than the extractor's buffers allow";
    case ProblemCode::packedCrcWrong: return "the packed CRC is wrong";
    case ProblemCode::unpackedCrcWrong: return "the unpacked CRC is wrong";
    case ProblemCode::streamEndsEarly:
        return "the stream ends " + num + " bytes before its packed size";
    case ProblemCode::decodedSizeWrong:
        // Got first, expected second: figures 900 and 1000 give "it decodes to 900 bytes, not
        // 1000".
        return "it decodes to " + num + " bytes, not " + std::to_string(n[1]);
    case ProblemCode::entryOutsideData:
        return printableName(p.name[0]) + " lies outside the archive's data";
    case ProblemCode::entriesOverlap:
        return "members overlap: " + printableName(p.name[0]) + " and " + printableName(p.name[1]);
    case ProblemCode::nameCutShort:
        // name[0] is the shortened path that would be written, not the stored one, and figure[0]
        // the byte that cuts it.
        return "the extractor would write it as " + printableName(p.name[0]) +
               ": it ends a name at the byte " + hexByte(n[0]);
    case ProblemCode::pathTooLong:
        return "the extractor refuses it: its path is " + num + " characters long, more than the " +
               std::to_string(n[1]) + " of the extractor's output paths";
    case ProblemCode::pathAtRoot:
        return "the extractor refuses it: it begins with a backslash, at the root";
    case ProblemCode::levelEmpty: return "the extractor refuses it: one of its levels is empty";
    case ProblemCode::levelLeadsOut:
        return "the extractor refuses it: the level \"" + p.name[0] +
               "\" would lead out of the destination";
    case ProblemCode::levelNamesDrive:
        return "the extractor refuses it: it holds ':', which names a drive";
    case ProblemCode::levelHoldsSlash:
        return "the extractor refuses it: it holds '/', which it does not take in a stored name";
    case ProblemCode::fileNameHoldsBackslash:
        return "the extractor cannot create it: its file name holds a backslash, and no "
               "directory is made for that";
    case ProblemCode::fileNameHoldsBar:
        return "the extractor cannot create it: its file name holds '|', which upper-cases to a "
               "backslash, and no directory is made for that";
    }
    // Reached only by a value that has no case; running off the end of a function that returns a
    // string would be undefined.
    return "";
}

} // namespace pack
