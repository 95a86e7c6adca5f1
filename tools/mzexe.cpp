// Turns the linked near image of the DOS build (an ELF file linked at 100h by
// src/dos/dos16/molv.ld) into an MZ executable without relocations:
//
//   mzexe IMAGE.ELF OUT.EXE
//
// The header starts the program as a .COM would be started (CS = SS = the
// program segment prefix, IP = 100h) and declares only the code and data as
// the load image, so an archive appended to the file is never loaded. The
// memory behind the image, for .bss, the stack and the three 64 KiB buffers,
// is asked for as the minimum and maximum allocation.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}
uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }

void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

struct Elf {
    Bytes image; // from 100h to the end of the last section with file contents
    std::map<std::string, uint32_t> symbols;
};

const uint32_t origin = 0x100;

bool readElf(const Bytes& f, Elf& elf, std::string& error) {
    if (f.size() < 52 ||
        std::memcmp(f.data(),
                    "\x7F"
                    "ELF\x01\x01",
                    6) != 0 ||
        le16(f, 18) != 3) {
        error = "not a 32-bit little-endian i386 ELF file";
        return false;
    }
    uint32_t shoff = le32(f, 32);
    uint16_t shentsize = le16(f, 46), shnum = le16(f, 48);
    struct Section {
        uint32_t type, flags, addr, offset, size, link;
    };
    std::vector<Section> sections;
    for (uint16_t i = 0; i < shnum; i++) {
        size_t h = shoff + size_t(i) * shentsize;
        sections.push_back({le32(f, h + 4), le32(f, h + 8), le32(f, h + 12), le32(f, h + 16),
                            le32(f, h + 20), le32(f, h + 24)});
    }
    const uint32_t progbits = 1, symtab = 2, nobits = 8, alloc = 2;
    for (const Section& s : sections) {
        if (s.type == symtab) {
            const Section& names = sections.at(s.link);
            for (uint32_t at = s.offset; at + 16 <= s.offset + s.size; at += 16) {
                uint32_t name = le32(f, at);
                if (name == 0) continue;
                elf.symbols[reinterpret_cast<const char*>(&f.at(names.offset + name))] =
                    le32(f, at + 4);
            }
        }
        if (!(s.flags & alloc) || s.size == 0) continue;
        if (s.type == nobits) continue;
        if (s.type != progbits || s.addr < origin) {
            error = "a loaded section that is not code or data at 100h or above";
            return false;
        }
        size_t end = s.addr - origin + s.size;
        if (elf.image.size() < end) elf.image.resize(end, 0);
        std::copy(f.begin() + s.offset, f.begin() + s.offset + s.size,
                  elf.image.begin() + (s.addr - origin));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mzexe IMAGE.ELF OUT.EXE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    Bytes f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf elf;
    std::string error;
    if (!in)
        error = "cannot read the file";
    else
        readElf(f, elf, error);
    for (const char* name : {"_start", "__stack_top", "__near_end", "__paragraphs_needed"})
        if (error.empty() && elf.symbols.count(name) == 0) error = std::string("no symbol ") + name;
    if (error.empty() && elf.symbols["_start"] != origin) error = "_start is not at 100h";
    if (!error.empty()) {
        std::fprintf(stderr, "mzexe: %s: %s\n", argv[1], error.c_str());
        return 1;
    }

    // Paragraphs counted from the prefix: 10h for the prefix itself, then the
    // load image, then what the program needs beyond it.
    uint32_t imageParagraphs = uint32_t((elf.image.size() + 15) / 16);
    uint32_t needed = elf.symbols["__paragraphs_needed"];
    uint32_t beyond = needed - 0x10 - imageParagraphs;
    uint32_t fileSize = uint32_t(32 + elf.image.size());
    if (needed < 0x10 + imageParagraphs || beyond > 0xFFFF || elf.symbols["__stack_top"] > 0xFFFE) {
        std::fprintf(stderr, "mzexe: %s: the layout does not fit real mode\n", argv[1]);
        return 1;
    }

    Bytes h(32, 0);
    h[0] = 'M';
    h[1] = 'Z';
    put16(h, 2, fileSize % 512);         // bytes in the last page
    put16(h, 4, (fileSize + 511) / 512); // pages, the last one partly used
    put16(h, 6, 0);                      // no relocations
    put16(h, 8, 2);                      // header paragraphs
    put16(h, 10, beyond);                // minimum allocation
    put16(h, 12, beyond);                // maximum allocation: no more than that
    put16(h, 14, 0xFFF0);                // SS: the load segment less 10h, the prefix
    put16(h, 16, elf.symbols["__stack_top"]);
    put16(h, 20, origin); // IP
    put16(h, 22, 0xFFF0); // CS, as SS
    put16(h, 24, 0x1C);   // where a relocation table would begin

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size()));
    out.write(reinterpret_cast<const char*>(elf.image.data()), std::streamsize(elf.image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "mzexe: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %u bytes (target at most 12288); memory beyond the image: %04Xh paragraphs\n",
                argv[2], unsigned(fileSize), unsigned(beyond));
    return 0;
}
