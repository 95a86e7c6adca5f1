/*
 * Drives the decoder over a stream that one callback supplies and hands the output to another. The
 * constructor ties the buffers, the CRC table and the MemoryIo to the driver's state. The first
 * step() starts the stream and later ones resume it; the step that meets the end or a failure
 * fills in the CRCs and the unread count, after which further steps only return false.
 */
#include "unpack/unpack_memory.h"

namespace unpack {

namespace {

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

void MemoryIo::chunkEnded(const DecodeStream& s, uint32_t bytesToRead) {
    // Bytes the source has not given yet and bytes still waiting in the input block are not
    // decoded. With packedSize 1000, 400 of the first and 100 of the second, the chunk ended at
    // 500.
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

// memory_ keeps the addresses of io and result_, and u_ those of memory_ and work_, so io must
// outlive the decoder and the decoder must not move.
StreamDecoder::StreamDecoder(const StreamIo& io, uint32_t packedSize, UnpackBuffers& buffers)
    : result_{goOn, 0, 0, 0, 0, 0, 0, 0}, memory_{&io, packedSize, &result_, 0, 0} {
    work_.inputBuffer = {buffers.input};
    work_.outputWindow = {buffers.window};
    work_.crcTable = crcTable();
    u_.io = &memory_;
    u_.work = &work_;
    u_.bytesToRead = packedSize;
}

bool StreamDecoder::step(uint64_t atLeast) {
    if (ended_) return false;
    // The whole stream in one go needs no pause.
    const bool whole = atLeast == toTheEnd;
    const uint64_t until = whole ? toTheEnd : result_.produced + atLeast;
    Step s = started_ ? goOn : startStream(u_);
    started_ = true;
    if (s == goOn) {
        do s = decodeRest(u_, !whole);
        while (s == paused && result_.produced < until);
    }
    if (s == paused) return true;
    ended_ = true;
    result_.end = s;
    releaseInput(work_.inputBuffer);
    result_.packedCrc = u_.readCrc;
    result_.unpackedCrc = u_.writeCrc;
    result_.unread = u_.bytesToRead + uint32_t(u_.stream.inputEnd - u_.stream.readPos);
    return false;
}

StreamResult unpackStream(const StreamIo& io, uint32_t packedSize, UnpackBuffers& buffers) {
    StreamDecoder d(io, packedSize, buffers);
    d.step(StreamDecoder::toTheEnd);
    return d.result();
}

} // namespace unpack
