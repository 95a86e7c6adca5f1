// Helpers for the packer's tests: encoding to memory and decoding back with
// the extractor's decoder, beside the shared test data and temporary
// directories.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/archive_reader.h"
#include "pack/encoder.h"
#include "pack/targets.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "unpack/unpack_memory.h"

namespace packtest {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& data, const pack::EncodeOptions& options = {});
Bytes encodeAt(const Bytes& data, int level, int chunkSize = 16384);

struct Decoded {
    unpack::StreamResult stream;
    Bytes data;
};
Decoded decode(const Bytes& stream);

using ::TempDir;
using testdata::concat;
using testdata::cut;
using testdata::prose;
using testdata::randomBytes;
using testdata::repeat;
using testdata::str;
using testdata::text;

// `width` bytes of `v` into `b` from `at` on, the lowest first.
void putLittle(Bytes& b, size_t at, uint64_t v, int width);

// The smallest programs that korval takes as stubs, ending in `marker`: an
// MZ header whose load image is the whole file (or `declared` bytes), and a
// 64-bit ELF executable whose one segment loads the whole file.
Bytes mzStub(const std::string& marker, size_t declared = 0);
Bytes elfStub(const std::string& marker);
// The smallest program for `target` that korval takes, ending in `marker`:
// an ELF of its machine and class, an MZ program, or one whose header
// points to a PE header of its machine. With the extractor's banner as the
// marker, korval takes it for that target's extractor.
Bytes programFor(const pack::Target& target, const std::string& marker);
// An archive without files behind elfStub(marker): one that korval a replaces.
Bytes emptyArchive(const std::string& marker);

Bytes readFile(const std::string& path);
// Whether `archive` begins with all of `front` and holds more behind it.
bool beginsWith(const Bytes& archive, const Bytes& front);

// The stored path of each file in `archive`, in the archive's order.
std::vector<std::string> storedPaths(const std::string& archive);
// The packed entry of `file`, header and data, as `archive` holds it; throws
// where it cannot be read.
Bytes entryBytes(const pack::Archive& archive, const pack::ArchivedFile& file);

} // namespace packtest
