#include "pack/targets.h"

#include <algorithm>
#include <cstring>

#include "front/banner.h"
#include "pack/archive_reader.h"

namespace pack {

namespace {

using enum ExecutableFormat;

const Target table[] = {
    {"linux-x86_64", "Linux x86-64", "molv-linux-x86_64", false, false, elf, 62, 64},
    {"linux-i386", "Linux i386", "molv-linux-i386", false, false, elf, 3, 32},
    {"linux-aarch64", "Linux ARM64", "molv-linux-aarch64", false, false, elf, 183, 64},
    {"linux-armhf", "Linux ARMv7 (hard float)", "molv-linux-armhf", false, false, elf, 40, 32},
    {"linux-riscv64", "Linux RISC-V 64", "molv-linux-riscv64", false, false, elf, 243, 64},
    {"dos", "MS-DOS", "MOLV.EXE", true, true, mz, 0, 16},
    {"windows", "Windows x86-64 (and MS-DOS)", "molv-windows.exe", true, true, pe, 0x8664, 64},
    {"windows-i386", "Windows 32-bit (and MS-DOS)", "molv-windows-i386.exe", true, true, pe, 0x14C,
     32},
};

uint32_t little(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; i--) v = v << 8 | b[at + size_t(i)];
    return v;
}

// The format, machine and class that the headers of `b` declare; false for
// a file that is neither an ELF nor an MZ executable.
bool headers(const Bytes& b, ExecutableFormat& format, uint16_t& machine, uint8_t& bits) {
    if (b.size() >= 20 && std::memcmp(b.data(),
                                      "\x7F"
                                      "ELF",
                                      4) == 0) {
        const bool bigEndian = b[5] == 2;
        format = elf;
        machine = uint16_t(bigEndian ? b[18] << 8 | b[19] : b[18] | b[19] << 8);
        bits = b[4] == 2 ? 64 : b[4] == 1 ? 32 : 0;
        // An ARM ELF for the soft-float calling convention is none of ours.
        const uint32_t hardFloat = 0x400;
        if (machine == 40 && (b.size() < 40 || !(little(b, 36, 4) & hardFloat))) machine = 0;
        return true;
    }
    const size_t mzHeaderSize = 28;
    if (b.size() < mzHeaderSize || b[0] != 'M' || b[1] != 'Z') return false;
    format = mz;
    machine = 0;
    bits = 16;
    // A Windows program is an MZ program whose header points to a PE header.
    const size_t peOffset = 0x3C;
    if (b.size() < peOffset + 4) return true;
    const uint32_t pe = little(b, peOffset, 4);
    if (pe > b.size() || b.size() - pe < 24 + 2 || std::memcmp(&b[pe], "PE\0\0", 4) != 0)
        return true;
    format = ExecutableFormat::pe;
    machine = uint16_t(little(b, pe + 4, 2));
    const uint32_t magic = little(b, pe + 24, 2);
    bits = magic == 0x20B ? 64 : magic == 0x10B ? 32 : 0;
    return true;
}

// Ours are at most 32 KiB, as their builds check; a larger program that
// carries the banner, korval itself (whose x runs the extractor), is none.
const size_t largestExtractor = 64 << 10;

} // namespace

std::span<const Target> targets() { return table; }

const Target* findTarget(std::string_view name) {
    for (const Target& t : table)
        if (name == t.name) return &t;
    return nullptr;
}

const Target* linuxTarget(std::string_view machine) {
    const char* name = nullptr;
    if (machine == "x86_64" || machine == "amd64")
        name = "linux-x86_64";
    else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86" &&
             machine[1] >= '3' && machine[1] <= '6')
        name = "linux-i386";
    else if (machine == "aarch64" || machine == "arm64")
        name = "linux-aarch64";
    // ARMv7 and later, and a 64-bit processor running 32-bit ARM code.
    else if (machine.starts_with("armv") && machine.size() > 4 && machine[4] >= '7' &&
             machine[4] <= '9')
        name = "linux-armhf";
    else if (machine == "riscv64")
        name = "linux-riscv64";
    return name ? findTarget(name) : nullptr;
}

bool isProgramFor(const Target& target, const Bytes& stub) {
    ExecutableFormat format;
    uint16_t machine;
    uint8_t bits;
    if (!headers(stub, format, machine, bits)) return false;
    if (target.format == mz) return format == mz || format == pe;
    return format == target.format && machine == target.machine && bits == target.bits;
}

const Target* targetOfStub(const Bytes& stub) {
    ExecutableFormat format;
    uint16_t machine;
    uint8_t bits;
    if (stub.size() > largestExtractor || !headers(stub, format, machine, bits)) return nullptr;
    const char* banner = front::bannerText;
    if (std::search(stub.begin(), stub.end(), banner, banner + std::strlen(banner)) == stub.end())
        return nullptr;
    for (const Target& t : table)
        if (t.format == format && t.machine == machine && t.bits == bits) return &t;
    return nullptr;
}

const Target* targetOfArchive(const Archive& archive) {
    if (archive.headerOffset() > largestExtractor) return nullptr;
    Bytes stub(archive.headerOffset());
    std::string why;
    if (!archive.read(0, stub.data(), stub.size(), why)) return nullptr;
    return targetOfStub(stub);
}

} // namespace pack
