#include "unpack/unpack_memory.h"

namespace unpack {

namespace {

// The reader and writer behind the driver's I/O, and what the result tells
// besides the CRCs: the bytes written and the sizes of the chunks.
struct MemoryIo {
    const StreamIo* io;
    uint32_t packedSize;
    StreamResult* result;
    uint64_t chunkIn = 0, chunkOut = 0; // where the chunk began, in stream and output

    bool read(InputView buffer, uint16_t pos, uint16_t count) {
        return io->read(io->context, &buffer[pos], count);
    }
    bool write(BufferView buffer, uint16_t pos, uint16_t count) {
        result->produced += count;
        return io->write(io->context, &buffer[pos], count);
    }
    void chunkEnded(const DecodeStream& s, uint32_t bytesToRead) {
        uint64_t in = packedSize - bytesToRead - uint32_t(s.inputEnd - s.readPos);
        uint64_t out = result->produced + s.writePos;
        if (in - chunkIn > result->largestChunkInput)
            result->largestChunkInput = uint32_t(in - chunkIn);
        if (out - chunkOut > result->largestChunkOutput)
            result->largestChunkOutput = uint32_t(out - chunkOut);
        chunkIn = in;
        chunkOut = out;
        result->chunkEnds++;
    }
};

// Built once, not for every stream: for a file of a few KiB it would cost as
// much as the decoding.
const Crc16Table& crcTable() {
    static const Crc16Table table = [] {
        Crc16Table t;
        buildCrc16Table(t);
        return t;
    }();
    return table;
}

} // namespace

StreamResult unpackStream(const StreamIo& io, uint32_t packedSize, UnpackBuffers& buffers) {
    StreamResult r = {goOn, 0, 0, 0, 0, 0, 0, 0};
    UnpackWorkArea work;
    work.inputBuffer = {buffers.input};
    work.outputWindow = {buffers.window};
    work.crcTable = crcTable();
    MemoryIo memory = {&io, packedSize, &r};
    Unpack<MemoryIo> u;
    u.io = &memory;
    u.work = &work;
    u.bytesToRead = packedSize;
    r.end = decodeStream(u);
    releaseInput(work.inputBuffer);
    r.packedCrc = u.readCrc;
    r.unpackedCrc = u.writeCrc;
    r.unread = u.bytesToRead + uint32_t(u.stream.inputEnd - u.stream.readPos);
    return r;
}

} // namespace unpack
