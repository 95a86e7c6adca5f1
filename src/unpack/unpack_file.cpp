#include "unpack/unpack_file.h"

#include "dos/dos.h"
#include "format/big_endian.h"
#include "format/buffer_policy.h"
#include "format/packed_header.h"
#include "unpack/decode_chunks.h"

namespace unpack {

namespace {

// A step either goes on or ends the whole operation with a status.
enum Step : int8_t { goOn = 1, stopRead = readFailed, stopWrite = writeFailed };

struct Unpack {
    uint16_t archive;
    uint16_t output;
    UnpackWorkArea* work;
    uint32_t bytesToRead;
    bool crcs; // only the decoding path compares CRCs, so only it keeps them
    uint16_t readCrc;
    uint16_t writeCrc;
    DecodeStream stream;
};

// Reads up to 61,440 - p bytes of what is left of the entry to position p.
Step readPiece(Unpack& u, uint16_t p, uint16_t* count) {
    uint32_t n = format::inputBufferUsed - p;
    if (n > u.bytesToRead) n = u.bytesToRead;
    *count = uint16_t(n);
    if (n == 0) return goOn;
    uint16_t got;
    if (!dosRead(u.archive, u.work->inputBuffer, p, uint16_t(n), &got) || got != n) return stopRead;
    u.bytesToRead -= n;
    if (u.crcs)
        u.readCrc = crc16Update(u.work->crcTable, u.readCrc, u.work->inputBuffer, p, uint16_t(n));
    return goOn;
}

Step writePiece(Unpack& u, BufferView from, uint16_t pos, uint16_t n) {
    if (n == 0) return goOn; // a DOS write of 0 bytes would cut the file instead
    uint16_t took;
    if (!dosWrite(u.output, from, pos, n, &took) || took != n) return stopWrite;
    if (u.crcs) u.writeCrc = crc16Update(u.work->crcTable, u.writeCrc, from, pos, n);
    return goOn;
}

// Copies what is left of the entry from the archive to the output unchanged.
Step copyRest(Unpack& u) {
    for (;;) {
        uint16_t count;
        Step s = readPiece(u, 0, &count);
        if (s != goOn || count == 0) return s;
        s = writePiece(u, u.work->inputBuffer, 0, count);
        if (s != goOn) return s;
    }
}

Step refillInput(Unpack& u) {
    DecodeStream& s = u.stream;
    uint16_t unread = uint16_t(s.inputEnd - s.readPos);
    if (unread >= format::refillMark || u.bytesToRead == 0) return goOn;
    s.input.moveDown(s.readPos, unread);
    uint16_t count;
    Step r = readPiece(u, unread, &count);
    s.readPos = 0;
    s.inputEnd = uint16_t(unread + count);
    return r;
}

Step flushWindow(Unpack& u) {
    DecodeStream& s = u.stream;
    if (s.writePos < format::flushMark) return goOn;
    uint16_t out = uint16_t(s.writePos - format::windowKept);
    Step r = writePiece(u, s.window, 0, out);
    if (r != goOn) return r;
    s.window.moveDown(out, format::windowKept);
    s.writePos = format::windowKept;
    return goOn;
}

// Carries a failed read or write out of the decoder.
struct ChunkEnd {
    Unpack* u;
    Step step;
    bool operator()(DecodeStream&) {
        step = refillInput(*u);
        if (step == goOn) step = flushWindow(*u);
        return step == goOn;
    }
};

UnpackResult ended(Step s, uint32_t unpackedSize) {
    if (s == goOn) return {true, unpackedSize};
    return {false, uint32_t(int32_t(s))};
}

UnpackResult failed(UnpackStatus status) { return {false, uint32_t(int32_t(status))}; }

} // namespace

UnpackResult unpackFile(uint16_t archiveHandle, uint16_t outputHandle, UnpackWorkArea& work,
                        bool copyPacked) {
    work.inputBuffer.reach();
    work.outputWindow.reach();
    buildCrc16Table(work.crcTable);
    Unpack u;
    u.archive = archiveHandle;
    u.output = outputHandle;
    u.work = &work;
    u.crcs = false;
    u.readCrc = 0;
    u.writeCrc = 0;
    InputView header = work.inputBuffer;

    uint16_t count;
    u.bytesToRead = format::storedHeaderSize;
    if (readPiece(u, 0, &count) != goOn) return failed(readFailed);
    uint8_t method = header[format::methodAt];
    if (!format::hasSignature(header) ||
        (method != format::methodStored && method != format::methodPacked))
        return failed(notPacked);
    uint32_t unpackedSize = format::read32(header, format::unpackedSizeAt);

    if (method == format::methodStored) {
        u.bytesToRead = unpackedSize;
        return ended(copyRest(u), unpackedSize);
    }

    u.bytesToRead = format::method2HeaderSize - format::storedHeaderSize;
    if (readPiece(u, format::storedHeaderSize, &count) != goOn) return failed(readFailed);
    u.bytesToRead = format::read32(header, format::packedSizeAt);

    if (copyPacked) {
        Step s = writePiece(u, header, 0, format::method2HeaderSize);
        if (s == goOn) s = copyRest(u);
        return ended(s, unpackedSize);
    }

    uint16_t unpackedCrc = format::read16(header, format::unpackedCrcAt);
    uint16_t packedCrc = format::read16(header, format::packedCrcAt);
    u.crcs = true;
    if (readPiece(u, 0, &count) != goOn) return failed(readFailed);
    DecodeStream& s = u.stream;
    s.input = work.inputBuffer;
    s.readPos = 0;
    s.inputEnd = count;
    s.window = work.outputWindow;
    s.writePos = 0;

    ChunkEnd chunkEnd = {&u, goOn};
    DecodeEnd end = decodeChunks(s, chunkEnd);
    if (end == chunkEndFailed) return ended(chunkEnd.step, unpackedSize);
    // Damaged data: decoding stopped inside the buffers; what it produced past
    // the last flush is not written.
    if (end == streamDamaged) return failed(packedCrcBad);
    Step last = writePiece(u, s.window, 0, s.writePos);
    if (last != goOn) return ended(last, unpackedSize);

    if (u.readCrc != packedCrc) return failed(packedCrcBad);
    if (u.writeCrc != unpackedCrc) return failed(unpackedCrcBad);
    return {true, unpackedSize};
}

} // namespace unpack
