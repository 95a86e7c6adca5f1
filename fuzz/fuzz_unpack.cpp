// Any bytes as one archived file, unpacked through the scripted DOS layer:
// it stays inside its buffers and ends, a good result stands for the right
// bytes, both decoding paths agree, decoding on memory in steps stopped at
// chunk ends ends as in one go, and a read or write that fails or comes
// short ends it at once with that failure, the output a prefix of the
// clean run's.
//
// The input: a byte of choices (bit 0: copy packed files; the others the
// size of a step on memory, in KiB), a read fault and
// a write fault (scripted_faults.h), then the entry as it stands at its
// dataOffset.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "dos/dos.h"
#include "format/big_endian.h"
#include "format/packed_header.h"
#include "fuzz_check.h"
#include "pack/crc.h"
#include "scripted_faults.h"
#include "support/scripted_dos.h"
#include "unpack/decode_chunks.h"
#include "unpack/unpack_file.h"
#include "unpack/unpack_memory.h"

using namespace dos;

namespace {

using script::Bytes;

struct Outcome {
    unpack::UnpackResult result;
    Bytes output;
    fuzzfaults::FirstFault fault;
    std::vector<std::string> calls;
};

Outcome unpackOnce(const uint8_t* entry, size_t size, bool copyPacked, const script::Fault& read,
                   const script::Fault& write) {
    script::reset();
    script::dos().files["ARC"].assign(entry, entry + size);
    script::dos().readFault = read;
    script::dos().writeFault = write;
    static uint8_t names[65536] = "ARC";
    uint16_t in, out;
    FUZZ_CHECK(dosOpen({names}, 0, &in));
    FUZZ_CHECK(dosCreate(reinterpret_cast<const uint8_t*>("OUT"), 0, &out));
    unpack::UnpackWorkArea work;
    work.inputBuffer = dosInputBuffer();
    work.outputWindow = dosOutputWindow();
    Outcome o;
    o.result = unpack::unpackFile(in, out, work, copyPacked);
    o.output = script::dos().files["OUT"];
    o.fault = fuzzfaults::firstFault();
    o.calls = script::dos().calls;
    return o;
}

bool sameEnd(const Outcome& a, const Outcome& b) {
    return a.result.success == b.result.success && a.result.value == b.result.value &&
           a.output == b.output;
}

bool startsWith(const Bytes& whole, const Bytes& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

bool holds(const uint8_t* entry, size_t size, size_t from, uint64_t count, const Bytes& output) {
    return from + count <= size && output == Bytes(entry + from, entry + from + count);
}

// What a good result promises for the bytes written.
void checkGoodResult(const uint8_t* entry, size_t size, bool copyPacked, const Outcome& o) {
    if (!o.result.success) {
        if (unpack::unpackStatus(o.result) == unpack::notPacked) FUZZ_CHECK(o.output.empty());
        return;
    }
    uint32_t unpackedSize = format::read32(entry, format::unpackedSizeAt);
    FUZZ_CHECK(o.result.value == unpackedSize);
    if (entry[format::methodAt] == format::methodStored) {
        FUZZ_CHECK(holds(entry, size, format::storedHeaderSize, unpackedSize, o.output));
    } else if (copyPacked) {
        uint32_t packedSize = format::read32(entry, format::packedSizeAt);
        FUZZ_CHECK(
            holds(entry, size, 0, uint64_t(format::method2HeaderSize) + packedSize, o.output));
    } else {
        uint16_t crc = pack::crc16(0, o.output.data(), o.output.size());
        FUZZ_CHECK(crc == format::read16(entry, format::unpackedCrcAt));
    }
}

// The stream on memory, decoded in one go and in steps of `step` bytes
// stopped at chunk ends: the same bytes and the same end.
void checkSteps(const uint8_t* entry, size_t size, uint64_t step) {
    struct Source {
        const uint8_t* next;
        size_t left;
        Bytes out;
    };
    auto decode = [&](bool inSteps) {
        Source src = {entry + format::method2HeaderSize, size - format::method2HeaderSize, {}};
        unpack::StreamIo io = {&src,
                               [](void* c, uint8_t* to, uint16_t count) {
                                   Source& s = *static_cast<Source*>(c);
                                   if (count > s.left) return false;
                                   std::copy_n(s.next, count, to);
                                   s.next += count;
                                   s.left -= count;
                                   return true;
                               },
                               [](void* c, const uint8_t* from, uint16_t count) {
                                   Source& s = *static_cast<Source*>(c);
                                   s.out.insert(s.out.end(), from, from + count);
                                   return true;
                               }};
        static unpack::UnpackBuffers buffers;
        unpack::StreamDecoder d(io, format::read32(entry, format::packedSizeAt), buffers);
        while (d.step(inSteps ? step : unpack::StreamDecoder::toTheEnd)) {}
        return std::make_pair(d.result(), src.out);
    };
    auto [whole, wholeOut] = decode(false);
    auto [stepped, steppedOut] = decode(true);
    FUZZ_CHECK(wholeOut == steppedOut);
    FUZZ_CHECK(whole.end == stepped.end && whole.packedCrc == stepped.packedCrc &&
               whole.unpackedCrc == stepped.unpackedCrc && whole.unread == stepped.unread &&
               whole.produced == stepped.produced && whole.chunkEnds == stepped.chunkEnds &&
               whole.largestChunkInput == stepped.largestChunkInput &&
               whole.largestChunkOutput == stepped.largestChunkOutput);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t prefix = 1 + 2 * fuzzfaults::faultBytes;
    if (size < prefix) return 0;
    bool copyPacked = data[0] & 1;
    script::Fault read = fuzzfaults::takeFault(data + 1);
    script::Fault write = fuzzfaults::takeFault(data + 1 + fuzzfaults::faultBytes);
    const uint8_t* entry = data + prefix;
    size_t entrySize = size - prefix;

    Outcome clean = unpackOnce(entry, entrySize, copyPacked, {}, {});
    checkGoodResult(entry, entrySize, copyPacked, clean);

    bool decodes = entrySize >= format::method2HeaderSize &&
                   entry[format::methodAt] == format::methodPacked && !copyPacked;
    if (decodes) {
        // The other builds of the decoder's loops end alike: the careful path
        // alone with the CRC a byte a step, and the builds for any x86-64.
        using unpack::CrcLoop;
        using unpack::FastLoop;
        const struct {
            FastLoop fast;
            CrcLoop crc;
        } builds[] = {{FastLoop::none, CrcLoop::table}, {FastLoop::generic, CrcLoop::clmul}};
        for (const auto& b : builds) {
            if (!unpack::crcLoopRuns(b.crc)) continue;
            unpack::chooseFastLoop(b.fast);
            unpack::chooseCrcLoop(b.crc);
            Outcome other = unpackOnce(entry, entrySize, copyPacked, {}, {});
            unpack::chooseFastLoop(FastLoop::best);
            unpack::chooseCrcLoop(CrcLoop::best);
            FUZZ_CHECK(sameEnd(clean, other));
        }
        checkSteps(entry, entrySize, 1 + (data[0] >> 1) * 1024u);
    }

    if (read.call == 0 && write.call == 0) return 0;
    Outcome faulted = unpackOnce(entry, entrySize, copyPacked, read, write);
    FUZZ_CHECK(startsWith(clean.output, faulted.output));
    if (faulted.fault.kind == fuzzfaults::none) {
        FUZZ_CHECK(sameEnd(clean, faulted));
        return 0;
    }
    FUZZ_CHECK(!faulted.result.success);
    FUZZ_CHECK(unpack::unpackStatus(faulted.result) ==
               (faulted.fault.kind == fuzzfaults::read ? unpack::readFailed : unpack::writeFailed));
    // Nothing moves after the failure.
    for (size_t i = faulted.fault.call + 1; i < faulted.calls.size(); i++)
        FUZZ_CHECK(faulted.calls[i].rfind("read", 0) != 0 &&
                   faulted.calls[i].rfind("write", 0) != 0);
    return 0;
}
