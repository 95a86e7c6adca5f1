// The systems an archive can be made for: each one's name, as korval and the
// web page take it, its extractor's file and the rules its archives follow.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "pack/archive_format.h"

namespace pack {

// How the system loads the extractor, as its file's first bytes show.
enum class ExecutableFormat { elf, mz, pe };

struct Target {
    const char* name;      // what --target takes: linux-x86_64
    const char* label;     // in plain words: Linux x86-64
    const char* extractor; // the file, in the build folder and in lib/korval/
    bool dosNames;         // every stored name must be one DOS can create
    bool exeName;          // the archive must be named as DOS runs it, NAME.EXE
    ExecutableFormat format;
    uint16_t machine; // the ELF or PE header's machine number; 0 for MZ
    uint8_t bits;     // 32 or 64: the ELF class, PE32 or PE32+; 16 for MZ
};

// Every target, Linux ones first.
std::span<const Target> targets();

// The target called `name`, or nullptr.
const Target* findTarget(std::string_view name);

// The Linux target of a processor as uname(2) names it (x86_64, i686,
// aarch64, armv7l, riscv64...), or nullptr for one without an extractor.
const Target* linuxTarget(std::string_view machine);

// The target whose extractor `stub` is, or nullptr for a program that is none
// of ours: ours carry the extractor's banner, and the format and machine of
// their headers tell the targets apart.
const Target* targetOfStub(const Bytes& stub);

// Whether the headers of `stub` declare a program for `target`, ours or not:
// its format, machine and class. Every Windows program is a DOS one too.
bool isProgramFor(const Target& target, const Bytes& stub);

class Archive;

// The target of the extractor in front of `archive`, or nullptr for one that
// is none of ours.
const Target* targetOfArchive(const Archive& archive);

// What stands for the target of an archive behind another program.
inline constexpr const char* customTarget = "custom";

} // namespace pack
