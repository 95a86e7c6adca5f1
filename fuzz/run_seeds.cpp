// Runs a fuzzer's entry point once on every file of the directories named
// on the command line, so that each fuzzer's seeds are a test with any
// compiler. Each input gets a buffer of exactly its size, as libFuzzer
// gives it, so that a sanitizer build sees a read past its end, and a
// minute, after which the alarm ends the run as a hang.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; i++) {
        std::error_code e;
        for (const auto& f : std::filesystem::directory_iterator(argv[i], e))
            if (f.is_regular_file()) inputs.push_back(f.path());
        if (e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.message().c_str());
            return 1;
        }
    }
    // An empty seed directory would pass without testing anything.
    if (inputs.empty()) {
        std::fprintf(stderr, "no seeds in the directories given\n");
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        if (!in.is_open() || in.bad()) {
            std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s (%zu bytes)\n", path.c_str(), bytes.size());
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        alarm(60);
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
        alarm(0);
    }
    std::fprintf(stderr, "%zu inputs ran\n", inputs.size());
    return 0;
}
