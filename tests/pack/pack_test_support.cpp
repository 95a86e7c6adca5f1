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

Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

} // namespace packtest
