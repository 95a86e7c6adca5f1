/*
 * Unpacks one archive entry between two DOS file handles and answers with its unpacked size or a
 * status code. The header is read into the input buffer, and its method byte picks a plain copy or
 * the decoder. bytesToRead is set anew before each stage, since it is what stops readPiece at that
 * stage's end.
 */
#include "unpack/unpack_file.h"

#include "dos/dos.h"
#include "format/big_endian.h"
#include "format/packed_header.h"
#include "unpack/unpack_driver.h"

namespace unpack {

using namespace dos;

namespace {

// The archive and the output file, through the DOS services. A read or write
// that moves fewer bytes than asked fails.
struct DosIo {
    uint16_t archive;
    uint16_t output;
    bool read(InputView buffer, uint16_t pos, uint16_t count) {
        uint16_t got;
        return dosRead(archive, buffer, pos, count, &got) && got == count;
    }
    bool write(BufferView buffer, uint16_t pos, uint16_t count) {
        uint16_t took;
        return dosWrite(output, buffer, pos, count, &took) && took == count;
    }
    void chunkEnded(const DecodeStream&, uint32_t) {}
};

// The stop steps are defined from the status values, so the step itself serves as the code; a
// negative one is sign-extended, -1 giving 0xFFFFFFFF.
UnpackResult ended(Step s, uint32_t unpackedSize) {
    if (s == goOn) return {true, unpackedSize};
    return {false, uint32_t(int32_t(s))};
}

UnpackResult failed(UnpackStatus status) { return {false, uint32_t(int32_t(status))}; }

UnpackResult unpackEntry(Unpack<DosIo>& u, bool copyPacked) {
    InputView header = u.work->inputBuffer;
    uint16_t count;
    u.bytesToRead = format::storedHeaderSize;
    if (readPiece(u, 0, &count) != goOn) return failed(readFailed);
    uint8_t method = header[format::methodAt];
    if (!format::hasSignature(header) ||
        (method != format::methodStored && method != format::methodPacked))
        return failed(notPacked);
    // Taken out now, because the header lies in the input buffer and the next piece read to
    // position 0 overwrites it.
    uint32_t unpackedSize = format::read32(header, format::unpackedSizeAt);

    if (method == format::methodStored) {
        u.bytesToRead = unpackedSize;
        return ended(copyRest(u), unpackedSize);
    }

    u.bytesToRead = format::method2HeaderSize - format::storedHeaderSize;
    // Placed right behind the first part, so that the field offsets count from the header's start.
    if (readPiece(u, format::storedHeaderSize, &count) != goOn) return failed(readFailed);
    u.bytesToRead = format::read32(header, format::packedSizeAt);

    if (copyPacked) {
        // Written before copyRest, whose first read replaces it.
        Step s = writePiece(u, header, 0, format::method2HeaderSize);
        if (s == goOn) s = copyRest(u);
        return ended(s, unpackedSize);
    }

    uint16_t unpackedCrc = format::read16(header, format::unpackedCrcAt);
    uint16_t packedCrc = format::read16(header, format::packedCrcAt);
    Step s = decodeStream(u);
    if (s != goOn) return ended(s, unpackedSize);
    // Compared only after the output has been written, so a mismatch leaves those bytes in the
    // file.
    if (u.readCrc != packedCrc) return failed(packedCrcBad);
    if (u.writeCrc != unpackedCrc) return failed(unpackedCrcBad);
    return {true, unpackedSize};
}

} // namespace

UnpackResult unpackFile(uint16_t archiveHandle, uint16_t outputHandle, UnpackWorkArea& work,
                        bool copyPacked) {
    work.inputBuffer.reach();
    work.outputWindow.reach();
    buildCrc16Table(work.crcTable);
    DosIo io = {archiveHandle, outputHandle};
    Unpack<DosIo> u;
    u.io = &io;
    u.work = &work;
    // Header bytes and plain copies stay out of the CRCs; startStream turns them on.
    u.crcs = false;
    UnpackResult r = unpackEntry(u, copyPacked);
    releaseInput(work.inputBuffer);
    return r;
}

} // namespace unpack
