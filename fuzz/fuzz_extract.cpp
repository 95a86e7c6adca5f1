// Any bytes as the program's own file, with a command tail taken from its
// first bytes: a whole run stays inside its buffers and ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/scripted_dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script::reset();
    size_t tailLength = size > 0 ? data[0] % 40 : 0;
    if (tailLength + 1 > size) tailLength = 0;
    std::string tail(reinterpret_cast<const char*>(data) + (size ? 1 : 0), tailLength);
    for (char& c : tail)
        if (c == '\r') c = ' ';
    script::setCommandTail(" " + tail);
    size_t skip = size ? 1 + tailLength : 0;
    script::dos().files["C:\\PROG.EXE"].assign(data + skip, data + size);
    front::RunState run{};
    script::runExtractor(run);
    return 0;
}
