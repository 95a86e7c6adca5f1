#include "pack_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace packtest {

Bytes encode(const Bytes& data, const pack::EncodeOptions& options) {
    Bytes out;
    pack::encodeMethod2(data.data(), data.size(), options,
                        [&](const uint8_t* b, size_t n) { out.insert(out.end(), b, b + n); });
    return out;
}

Bytes encodeAt(const Bytes& data, int level, int chunkSize) {
    pack::EncodeOptions o;
    o.level = level;
    o.chunkSize = chunkSize;
    return encode(data, o);
}

Decoded decode(const Bytes& stream) {
    static unpack::UnpackBuffers buffers;
    Decoded d;
    auto keep = [&](const uint8_t* b, uint16_t n) {
        d.data.insert(d.data.end(), b, b + n);
        return true;
    };
    d.stream = unpack::unpackMemory(stream.data(), uint32_t(stream.size()), buffers, keep);
    return d;
}

Bytes randomBytes(size_t n, uint32_t seed, int alphabet) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (uint8_t& x : b) x = uint8_t(rng() % uint32_t(alphabet));
    return b;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes repeat(const Bytes& b, size_t times) {
    Bytes r;
    for (size_t i = 0; i < times; i++) r.insert(r.end(), b.begin(), b.end());
    return r;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

Bytes prose(size_t n, uint32_t seed) {
    static const char* const words[] = {"the",  "archive", "extractor", "of",      "a",
                                        "file", "packed",  "stream",    "chunk",   "and",
                                        "to",   "bytes",   "control",   "literal", "match"};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % 15];
        b.insert(b.end(), w, w + std::char_traits<char>::length(w));
        b.push_back(rng() % 9 == 0 ? '\n' : ' ');
    }
    b.resize(n);
    return b;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korval-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const Bytes& data) const {
    std::filesystem::path p = path_ + "/" + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

} // namespace packtest
