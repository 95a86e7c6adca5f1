/*
 * Runs the extractor's chunk decoder over a stream in memory, copying it piece by piece through
 * input_ and passing output from window_ to the sink. The decoder calls back at chunk ends, and
 * there the input is refilled, the window flushed and the chunk measured. Both checksums grow with
 * the pieces, so each byte must pass through readPiece or writePiece exactly once.
 */
#include "pack/memory_decode.h"

#include <algorithm>
#include <cstring>

#include "unpack/unpack_file.h"

namespace pack {

MemoryDecoder::MemoryDecoder() : input_(65536), window_(65536) { unpack::buildCrc16Table(table_); }

DecodedStream MemoryDecoder::decode(const uint8_t* stream, size_t size,
                                    const std::function<void(const uint8_t*, size_t)>& sink) {
    DecodedStream r = {unpack::streamEnded, 0, 0, 0, 0, 0, 0, 0};
    InputView in = {input_.data()};
    WindowView window = {window_.data()};
    size_t taken = 0; // stream bytes moved into the input buffer
    auto readPiece = [&](uint16_t at) {
        size_t count = size - taken;
        if (count > size_t(format::inputBufferUsed - at)) count = format::inputBufferUsed - at;
        std::memcpy(input_.data() + at, stream + taken, count);
        r.packedCrc = unpack::crc16Update(table_, r.packedCrc, in, at, uint16_t(count));
        taken += count;
        return uint16_t(at + count);
    };
    auto writePiece = [&](uint16_t count) {
        r.unpackedCrc = unpack::crc16Update(table_, r.unpackedCrc, window, 0, count);
        r.produced += count;
        sink(window_.data(), count);
    };

    unpack::DecodeStream s = {in, 0, readPiece(0), window, 0};
    uint64_t chunkIn = 0, chunkOut = 0; // where the chunk began, in stream and output
    auto onChunkEnd = [&](unpack::DecodeStream& st) {
        r.chunkEnds++;
        // Totals since the start: bytes taken less those still unread, and bytes flushed plus
        // those still in the window.
        uint64_t in = taken - (st.inputEnd - st.readPos), out = r.produced + st.writePos;
        r.largestChunkInput = std::max(r.largestChunkInput, in - chunkIn);
        r.largestChunkOutput = std::max(r.largestChunkOutput, out - chunkOut);
        chunkIn = in;
        chunkOut = out;
        uint16_t unread = uint16_t(st.inputEnd - st.readPos);
        // The unread tail moves to the front and new bytes go behind it, so the next chunk starts
        // with at least 0x8000 bytes or with all that remain, provided the buffer holds that many.
        if (unread < 0x8000 && taken < size) {
            std::memmove(input_.data(), input_.data() + st.readPos, unread);
            st.readPos = 0;
            st.inputEnd = readPiece(unread);
        }
        // The last 0x8000 bytes stay as history and are not yet written. With writePos at 0xC100,
        // 0x4100 bytes go out and decoding resumes at 0x8000. Below 0xC000, a chunk of at most
        // 0x4000 bytes still fits the window.
        if (st.writePos >= 0xC000) {
            writePiece(uint16_t(st.writePos - 0x8000));
            std::memmove(window_.data(), window_.data() + st.writePos - 0x8000, 0x8000);
            st.writePos = 0x8000;
        }
        return true;
    };
    r.end = unpack::decodeChunks(s, onChunkEnd);
    // What the last flush kept back goes out here, whatever ended the decoding.
    writePiece(s.writePos);
    r.consumed = taken - (s.inputEnd - s.readPos);
    return r;
}

} // namespace pack
