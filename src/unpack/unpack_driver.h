// The steps that carry one archived file's bytes through the work area, for
// any source and destination: pieces read into the input buffer and written
// from either buffer, each taken into its CRC, and a method-2 stream decoded
// in the fixed buffers with a refill and a flush at every chunk end. The
// extractor runs them on the DOS services (unpack_file.cpp), korval and the
// tests on memory (unpack_memory.h): the same code either way.
//
// `Io` provides
//   bool read(InputView buffer, uint16_t pos, uint16_t count)
//       exactly `count` further bytes of the entry into buffer[pos...];
//   bool write(BufferView buffer, uint16_t pos, uint16_t count)
//       buffer[pos...], `count` bytes, to the output;
//   void chunkEnded(const DecodeStream& s, uint32_t bytesToRead)
//       at every chunk end, before the refill and the flush.
// A read or write that answers false ends the whole operation at once.
#pragma once
#include <stdint.h>

#include "format/buffer_policy.h"
#include "unpack/crc16.h"
#include "unpack/decode_chunks.h"
#ifdef KORVAL_DOS16
#include "unpack/decode_dos16.h"
#endif
#include "unpack/input_guard.h"
#include "unpack/unpack_file.h"

namespace unpack {

// A step either goes on or ends the whole operation with a status.
enum Step : int8_t {
    goOn = 1,
    paused = 2, // at a chunk end, as the caller asked: decodeRest goes on from there
    stopDamaged = packedCrcBad, // the stream broke a limit of the decoder
    stopRead = readFailed,
    stopWrite = writeFailed,
};

template <class Io> struct Unpack {
    Io* io;
    UnpackWorkArea* work;
    uint32_t bytesToRead; // of the entry, still in the archive
    bool crcs;            // only the decoding path compares CRCs, so only it keeps them
    uint16_t readCrc;
    uint16_t writeCrc;
    DecodeStream stream;
};

// Reads up to 61,440 - p bytes of what is left of the entry to position p.
template <class Io> Step readPiece(Unpack<Io>& u, uint16_t p, uint16_t* count) {
    uint32_t n = format::inputBufferUsed - p;
    if (n > u.bytesToRead) n = u.bytesToRead;
    *count = uint16_t(n);
    if (n == 0) return goOn;
    openInput(u.work->inputBuffer, p, uint16_t(n));
    if (!u.io->read(u.work->inputBuffer, p, uint16_t(n))) return stopRead;
    closeInput(u.work->inputBuffer, uint16_t(p + n));
    u.bytesToRead -= n;
    if (u.crcs)
        u.readCrc = crc16Update(u.work->crcTable, u.readCrc, u.work->inputBuffer, p, uint16_t(n));
    return goOn;
}

template <class Io> Step writePiece(Unpack<Io>& u, BufferView from, uint16_t pos, uint16_t n) {
    if (n == 0) return goOn; // a DOS write of 0 bytes would cut the file instead
    if (!u.io->write(from, pos, n)) return stopWrite;
    if (u.crcs) u.writeCrc = crc16Update(u.work->crcTable, u.writeCrc, from, pos, n);
    return goOn;
}

// Copies what is left of the entry from the archive to the output unchanged.
template <class Io> Step copyRest(Unpack<Io>& u) {
    for (;;) {
        uint16_t count;
        Step s = readPiece(u, 0, &count);
        if (s != goOn || count == 0) return s;
        s = writePiece(u, u.work->inputBuffer, 0, count);
        if (s != goOn) return s;
    }
}

template <class Io> Step refillInput(Unpack<Io>& u) {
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

template <class Io> Step flushWindow(Unpack<Io>& u) {
    DecodeStream& s = u.stream;
    if (s.writePos < format::flushMark) return goOn;
    uint16_t out = uint16_t(s.writePos - format::windowKept);
    Step r = writePiece(u, s.window, 0, out);
    if (r != goOn) return r;
    s.window.moveDown(out, format::windowKept);
    s.writePos = format::windowKept;
    return goOn;
}

// Carries a failed read or write out of the decoder, or a pause.
template <class Io> struct ChunkEnd {
    Unpack<Io>* u;
    Step step;
    bool pause;
    bool operator()(DecodeStream& s) {
        u->io->chunkEnded(s, u->bytesToRead);
        step = refillInput(*u);
        if (step == goOn) step = flushWindow(*u);
        if (step == goOn && pause) step = paused;
        return step == goOn;
    }
};

// Decodes the stream from where it stands to the last write. With
// `pauseAtChunkEnds` it answers `paused` behind each chunk end's refill and
// flush instead, and the next call goes on from there (on the host: the DOS
// build's decoder cannot go on, and is never asked to pause).
template <class Io> Step decodeRest(Unpack<Io>& u, bool pauseAtChunkEnds) {
    DecodeStream& s = u.stream;
    ChunkEnd<Io> chunkEnd = {&u, goOn, pauseAtChunkEnds};
#ifdef KORVAL_DOS16
    DecodeEnd end = decodeChunksDos16(s, chunkEnd);
#else
    DecodeEnd end = decodeChunks(s, chunkEnd);
#endif
    if (end == chunkEndFailed) return chunkEnd.step;
    if (end == streamDamaged) return stopDamaged;
    return writePiece(u, s.window, 0, s.writePos);
}

// Reads the first piece of the method-2 stream of the u.bytesToRead bytes
// ahead and sets the stream up in the buffers, both CRCs taken from 0.
template <class Io> Step startStream(Unpack<Io>& u) {
    u.crcs = true;
    u.readCrc = 0;
    u.writeCrc = 0;
    uint16_t count;
    Step first = readPiece(u, 0, &count);
    DecodeStream& s = u.stream;
    s.input = u.work->inputBuffer;
    s.readPos = 0;
    s.inputEnd = count;
    s.window = u.work->outputWindow;
    s.writePos = 0;
    s.controlBits = 0;
    return first;
}

// Decodes the method-2 stream of the u.bytesToRead bytes ahead, from the
// first fill to the last write, both CRCs taken from 0. After damaged data
// what was produced past the last flush is not written.
template <class Io> Step decodeStream(Unpack<Io>& u) {
    Step first = startStream(u);
    return first == goOn ? decodeRest(u, false) : first;
}

} // namespace unpack
