// korval decodes on memory with the extractor's own driver: for the same
// entry, faults included, unpackMemory and unpackFile on the DOS services
// write the same bytes and end the same way.
#include <gtest/gtest.h>

#include "dos/dos.h"
#include "format/big_endian.h"
#include "format/packed_header.h"
#include "support/scripted_dos.h"
#include "support/test_archive.h"
#include "support/test_data.h"
#include "support/test_stream.h"
#include "unpack/unpack_file.h"
#include "unpack/unpack_memory.h"

using namespace dos;

namespace {

using namespace unpack;
using namespace testarchive;

struct Outcome {
    int status; // 1 for success, else the UnpackStatus
    Bytes written;
    bool operator==(const Outcome&) const = default;
};

// Reads and writes are counted from 1; the one numbered `failingRead` or
// `failingWrite` fails. Reads count the stream's only, not the header's.
Outcome throughDos(const Bytes& entry, int failingRead, int failingWrite) {
    script::reset();
    script::dos().files["ARC"] = entry;
    if (failingRead) script::dos().readFault = {2 + failingRead, true, 0};
    if (failingWrite) script::dos().writeFault = {failingWrite, true, 0};
    static uint8_t names[65536] = "ARC";
    uint16_t in, out;
    EXPECT_TRUE(dosOpen({names}, 0, &in));
    EXPECT_TRUE(dosCreate(reinterpret_cast<const uint8_t*>("OUT"), 0, &out));
    UnpackWorkArea work;
    work.inputBuffer = dosInputBuffer();
    work.outputWindow = dosOutputWindow();
    UnpackResult r = unpackFile(in, out, work, false);
    return {r.success ? 1 : int(int32_t(r.value)), script::dos().files["OUT"]};
}

struct Memory {
    const Bytes* entry;
    size_t at;
    int reads, failingRead;
    int writes, failingWrite;
    Bytes written;
};

// `atLeast`: 0 decodes the stream in one call, else a StreamDecoder's steps
// of that many bytes each.
Outcome throughMemory(const Bytes& entry, int failingRead, int failingWrite, uint64_t atLeast = 0) {
    Memory m = {&entry, format::method2HeaderSize, 0, failingRead, 0, failingWrite, {}};
    StreamIo io = {&m,
                   [](void* c, uint8_t* to, uint16_t count) {
                       Memory& m = *static_cast<Memory*>(c);
                       if (++m.reads == m.failingRead || m.entry->size() - m.at < count)
                           return false;
                       std::copy_n(m.entry->begin() + std::ptrdiff_t(m.at), count, to);
                       m.at += count;
                       return true;
                   },
                   [](void* c, const uint8_t* from, uint16_t count) {
                       Memory& m = *static_cast<Memory*>(c);
                       if (++m.writes == m.failingWrite) return false;
                       m.written.insert(m.written.end(), from, from + count);
                       return true;
                   }};
    static UnpackBuffers buffers;
    const uint32_t packedSize = format::read32(entry.data(), format::packedSizeAt);
    StreamResult r;
    if (atLeast == 0) {
        r = unpackStream(io, packedSize, buffers);
    } else {
        StreamDecoder d(io, packedSize, buffers);
        for (uint64_t before = 0; d.step(atLeast); before = d.result().produced)
            EXPECT_GE(d.result().produced, before + atLeast);
        r = d.result();
    }
    int status = r.end;
    if (r.end == goOn && r.packedCrc != format::read16(entry.data(), format::packedCrcAt))
        status = packedCrcBad;
    else if (r.end == goOn && r.unpackedCrc != format::read16(entry.data(), format::unpackedCrcAt))
        status = unpackedCrcBad;
    return {status, m.written};
}

// 150,000 bytes that compress a little, in chunks of 12,288: a stream that
// takes a refill, and flushes at several chunk ends.
Bytes sample() {
    Bytes b = testdata::randomBytes(150000, 1);
    for (size_t i = 0; i < b.size(); i++)
        if (i % 64 >= 48) b[i] = uint8_t(i % 7);
    return b;
}

Bytes entryWith(const Bytes& data, size_t streamKept, bool crcWrong) {
    Method2 m;
    m.data = data;
    m.stream = teststream::encode(data, 12288);
    m.stream.resize(std::min(m.stream.size(), streamKept));
    if (crcWrong) m.packedCrc = crc16(m.stream) ^ 1;
    return method2(m);
}

struct Case {
    const char* what;
    Bytes entry;
    int failingRead, failingWrite;
    int status;
};

class BothDrivers : public testing::TestWithParam<Case> {};

TEST_P(BothDrivers, WriteTheSameBytesAndEndAlike) {
    const Case& c = GetParam();
    Outcome dos = throughDos(c.entry, c.failingRead, c.failingWrite);
    EXPECT_EQ(dos.status, c.status);
    EXPECT_TRUE(throughMemory(c.entry, c.failingRead, c.failingWrite) == dos);
}

// Stopped at chunk ends and taken up again, the decoding is the same: a step
// of a byte stops at every chunk end.
TEST_P(BothDrivers, DecodeAlikeInSteps) {
    const Case& c = GetParam();
    Outcome whole = throughMemory(c.entry, c.failingRead, c.failingWrite);
    for (uint64_t step : {1, 20000, 1 << 20})
        EXPECT_TRUE(throughMemory(c.entry, c.failingRead, c.failingWrite, step) == whole) << step;
}

const Bytes data = sample();
const size_t whole = SIZE_MAX;

INSTANTIATE_TEST_SUITE_P(
    Cases, BothDrivers,
    testing::Values(Case{"Decoded", entryWith(data, whole, false), 0, 0, 1},
                    Case{"PackedCrcWrong", entryWith(data, whole, true), 0, 0, packedCrcBad},
                    // Damaged data: what came after the last flush is not written.
                    Case{"DamagedAfterAFlush", entryWith(data, 100000, false), 0, 0, packedCrcBad},
                    Case{"DamagedBeforeAnyFlush", entryWith(data, 20000, false), 0, 0,
                         packedCrcBad},
                    Case{"FirstReadFails", entryWith(data, whole, false), 1, 0, readFailed},
                    Case{"RefillFails", entryWith(data, whole, false), 2, 0, readFailed},
                    Case{"FlushFails", entryWith(data, whole, false), 0, 2, writeFailed},
                    Case{"LastWriteFails", entryWith(data, whole, false), 0, 5, writeFailed}),
    [](const auto& i) { return std::string(i.param.what); });

} // namespace
