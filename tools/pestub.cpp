// Makes one program of two: the DOS extractor as the MS-DOS stub of the
// Windows one.
//
//   pestub MOLV.EXE PROGRAM.EXE OUT.EXE
//
// Every Windows program begins with an MZ executable that DOS runs and
// Windows passes over, its header's field at 3Ch pointing to the PE header.
// The linker's own stub is replaced by MOLV.EXE: its header, grown to the 64
// bytes that hold that field, and its load image unchanged, which DOS loads
// and runs as before. The PE headers and sections follow the DOS image, so
// the headers grow by its size and every file offset moves with them; where
// the headers would then reach into the first section in memory, every
// section moves up by whole section alignments, and each address that
// names a place in the image (the entry, the data directories, the
// imports, the base relocations and what they point at) moves with it.
// The archive behind OUT.EXE is then found by DOS and Windows alike, through
// the trailer at the file's end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

uint64_t get(const Bytes& b, size_t at, int width) {
    if (at + width > b.size()) throw Fault("a field lies past the end of the file");
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; i--) v = v << 8 | b[at + i];
    return v;
}
uint16_t le16(const Bytes& b, size_t at) { return uint16_t(get(b, at, 2)); }
uint32_t le32(const Bytes& b, size_t at) { return uint32_t(get(b, at, 4)); }

void put(Bytes& b, size_t at, uint64_t v, int width) {
    get(b, at, width);
    for (int i = 0; i < width; i++) b[at + i] = uint8_t(v >> (8 * i));
}
void add(Bytes& b, size_t at, uint64_t by, int width) { put(b, at, get(b, at, width) + by, width); }

uint32_t alignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

Bytes readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) throw Fault(std::string("cannot read ") + path);
    return b;
}

// The load image of the DOS program: from its header's end to the end the
// header declares.
Bytes dosImage(const Bytes& dos, Bytes& header) {
    if (dos.size() < 28 || dos[0] != 'M' || dos[1] != 'Z') throw Fault("not an MZ executable");
    uint32_t pages = le16(dos, 4), last = le16(dos, 2);
    uint32_t end = pages * 512 - (last != 0 ? 512 - last : 0), start = le16(dos, 8) * 16u;
    if (le16(dos, 6) != 0) throw Fault("the DOS program has relocations");
    if (start < 28 || start > end || end > dos.size())
        throw Fault("the MZ header's sizes do not fit the file");
    header.assign(dos.begin(), dos.begin() + 28);
    return Bytes(dos.begin() + start, dos.begin() + end);
}

struct Pe {
    size_t coff, opt, sections;
    uint16_t count;
    bool plus; // PE32+
    size_t directories;
    uint32_t directoryCount;
    size_t section(uint16_t i) const { return sections + 40 * size_t(i); }
};

Pe parsePe(const Bytes& b, size_t at) {
    if (get(b, at, 4) != 0x4550) throw Fault("no PE header where 3Ch points");
    Pe p;
    p.coff = at + 4;
    p.count = le16(b, p.coff + 2);
    p.opt = p.coff + 20;
    p.sections = p.opt + le16(b, p.coff + 16);
    uint16_t magic = le16(b, p.opt);
    if (magic != 0x10B && magic != 0x20B) throw Fault("neither PE32 nor PE32+");
    p.plus = magic == 0x20B;
    p.directories = p.opt + (p.plus ? 112 : 96);
    p.directoryCount = le32(b, p.opt + (p.plus ? 108 : 92));
    if (get(b, p.coff + 8, 4) != 0) throw Fault("the program keeps a COFF symbol table");
    return p;
}

// Where the byte at `rva` lies in the file.
size_t fileOffset(const Bytes& b, const Pe& p, uint32_t rva) {
    for (uint16_t i = 0; i < p.count; i++) {
        size_t s = p.section(i);
        uint32_t va = le32(b, s + 12), raw = le32(b, s + 16);
        if (rva >= va && rva < va + raw) return le32(b, s + 20) + (rva - va);
    }
    throw Fault("an address lies in no section's file data");
}

enum Directory { importTable = 1, exceptions = 3, security = 4, relocations = 5, debug = 6 };

uint32_t directoryRva(const Bytes& b, const Pe& p, uint32_t i) {
    return i < p.directoryCount ? le32(b, p.directories + 8 * i) : 0;
}
uint32_t directorySize(const Bytes& b, const Pe& p, uint32_t i) {
    return i < p.directoryCount ? le32(b, p.directories + 8 * i + 4) : 0;
}

// The imports name their tables, DLL names and function names by address.
void moveImports(Bytes& b, const Pe& p, uint32_t delta) {
    uint32_t rva = directoryRva(b, p, importTable);
    if (rva == 0) return;
    int width = p.plus ? 8 : 4;
    uint64_t byOrdinal = uint64_t(1) << (8 * width - 1);
    for (size_t d = fileOffset(b, p, rva);; d += 20) {
        uint32_t lookup = le32(b, d), name = le32(b, d + 12), address = le32(b, d + 16);
        if (lookup == 0 && name == 0 && address == 0) break;
        // One table may serve as both.
        const uint32_t tables[2] = {lookup, address == lookup ? 0 : address};
        for (uint32_t table : tables) {
            if (table == 0) continue;
            for (size_t t = fileOffset(b, p, table);; t += width) {
                uint64_t entry = get(b, t, width);
                if (entry == 0) break;
                if (!(entry & byOrdinal)) put(b, t, entry + delta, width);
            }
        }
        for (size_t field : {size_t(0), size_t(12), size_t(16)})
            if (get(b, d + field, 4) != 0) add(b, d + field, delta, 4);
    }
}

// Each block of base relocations names a page of the image and the places
// in it that hold an absolute address.
void moveRelocations(Bytes& b, const Pe& p, uint32_t delta) {
    uint32_t rva = directoryRva(b, p, relocations), size = directorySize(b, p, relocations);
    for (uint32_t done = 0; done < size;) {
        size_t block = fileOffset(b, p, rva + done);
        uint32_t page = le32(b, block), blockSize = le32(b, block + 4);
        if (blockSize < 8 || blockSize % 2 != 0) throw Fault("a damaged base relocation block");
        put(b, block, page + delta, 4);
        for (uint32_t e = 8; e < blockSize; e += 2) {
            uint16_t entry = le16(b, block + e);
            int type = entry >> 12;
            if (type == 0) continue;
            if (type != 3 && type != 10) throw Fault("a base relocation of unknown kind");
            add(b, fileOffset(b, p, page + (entry & 0xFFF)), delta, type == 3 ? 4 : 8);
        }
        done += blockSize;
    }
}

// The debug directory names its data both by address and by file offset.
void moveDebugData(Bytes& b, const Pe& p, uint32_t rvaDelta, uint32_t fileDelta) {
    uint32_t rva = directoryRva(b, p, debug), size = directorySize(b, p, debug);
    if (rva == 0) return;
    size_t at = fileOffset(b, p, rva);
    for (uint32_t e = 0; e + 28 <= size; e += 28) {
        if (le32(b, at + e + 20) != 0) add(b, at + e + 20, rvaDelta, 4);
        if (le32(b, at + e + 24) != 0) add(b, at + e + 24, fileDelta, 4);
    }
}

// The image checksum as the system computes it: 16-bit words added with
// their carries folded back, the checksum field itself left out, and the
// file's length.
uint32_t checksum(const Bytes& b, size_t field) {
    uint64_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 2) {
        if (i == field || i == field + 2) continue;
        sum += b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + b.size());
}

Bytes combine(const Bytes& dos, const Bytes& program) {
    Bytes dosHeader;
    Bytes image = dosImage(dos, dosHeader);
    Pe old = parsePe(program, le32(program, 0x3C));
    uint32_t oldHeaders = le32(program, old.opt + 60), fileAlign = le32(program, old.opt + 36),
             sectionAlign = le32(program, old.opt + 32);
    if (directoryRva(program, old, security) != 0) throw Fault("the program is signed");
    size_t headersLength = old.section(old.count) - (old.coff - 4);

    // The DOS part: the header with room for the field at 3Ch, then the image.
    const uint32_t dosHeaderSize = 64;
    uint32_t dosEnd = dosHeaderSize + uint32_t(image.size());
    uint32_t peAt = alignUp(dosEnd, 8);
    uint32_t newHeaders = alignUp(peAt + uint32_t(headersLength), fileAlign);
    uint32_t fileDelta = newHeaders - oldHeaders;
    if (newHeaders < oldHeaders) throw Fault("the program's headers are larger than expected");

    Bytes out(dosHeaderSize, 0);
    std::copy(dosHeader.begin(), dosHeader.end(), out.begin());
    put(out, 2, dosEnd % 512, 2);
    put(out, 4, (dosEnd + 511) / 512, 2);
    put(out, 8, dosHeaderSize / 16, 2);
    put(out, 0x18, dosHeaderSize, 2); // where a relocation table would begin
    put(out, 0x3C, peAt, 4);
    out.insert(out.end(), image.begin(), image.end());
    out.resize(peAt, 0);
    size_t from = old.coff - 4;
    out.insert(out.end(), program.begin() + from, program.begin() + from + headersLength);
    out.resize(newHeaders, 0);
    out.insert(out.end(), program.begin() + oldHeaders, program.end());

    Pe p = parsePe(out, peAt);
    uint32_t lowest = UINT32_MAX;
    for (uint16_t i = 0; i < p.count; i++) lowest = std::min(lowest, le32(out, p.section(i) + 12));
    uint32_t delta = newHeaders > lowest ? alignUp(newHeaders - lowest, sectionAlign) : 0;

    for (uint16_t i = 0; i < p.count; i++) {
        size_t s = p.section(i);
        if (le32(out, s + 20) != 0) add(out, s + 20, fileDelta, 4);
        if (le32(out, s + 24) != 0 || le32(out, s + 28) != 0)
            throw Fault("a section keeps COFF relocations or line numbers");
    }
    moveDebugData(out, p, 0, fileDelta);
    put(out, p.opt + 60, newHeaders, 4);
    if (delta != 0) {
        if (directoryRva(out, p, relocations) == 0)
            throw Fault("the program has no base relocations, so it cannot move");
        for (uint32_t d : {0u, 2u, 3u, 9u, 10u, 11u, 13u, 14u})
            if (directoryRva(out, p, d) != 0)
                throw Fault("the program holds a directory that cannot move: " + std::to_string(d));
        // The tables are read at their old addresses, so the sections move last.
        moveImports(out, p, delta);
        moveRelocations(out, p, delta);
        moveDebugData(out, p, delta, 0);
        for (uint16_t i = 0; i < p.count; i++) add(out, p.section(i) + 12, delta, 4);
        for (uint32_t i = 0; i < p.directoryCount; i++)
            if (le32(out, p.directories + 8 * i) != 0) add(out, p.directories + 8 * i, delta, 4);
        add(out, p.opt + 16, delta, 4); // the entry
        add(out, p.opt + 20, delta, 4); // the start of code
        if (!p.plus && le32(out, p.opt + 24) != 0) add(out, p.opt + 24, delta, 4);
        add(out, p.opt + 56, delta, 4); // the size of the image
    }
    if (le32(out, p.opt + 64) != 0) put(out, p.opt + 64, checksum(out, p.opt + 64), 4);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pestub MOLV.EXE PROGRAM.EXE OUT.EXE\n");
        return 2;
    }
    try {
        Bytes out = combine(readAll(argv[1]), readAll(argv[2]));
        // Written beside and renamed into place, so that nobody reading
        // OUT.EXE meanwhile (a test, korval) sees half a file.
        std::string partial = std::string(argv[3]) + ".partial";
        std::ofstream f(partial, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        f.close();
        if (!f || std::rename(partial.c_str(), argv[3]) != 0) {
            std::remove(partial.c_str());
            throw Fault(std::string("cannot write ") + argv[3]);
        }
        std::printf("%s: %zu bytes (at most 32768)\n", argv[3], out.size());
        return out.size() <= 32768 ? 0 : 1;
    } catch (const Fault& e) {
        std::fprintf(stderr, "pestub: %s\n", e.what());
        return 1;
    }
}
