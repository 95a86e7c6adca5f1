// Any bytes as the program's own file, with a command tail and I/O faults
// taken from its first bytes: a whole run stays inside its buffers and ends.
//
// The input: a read fault and a write fault (scripted_faults.h), a byte
// whose value modulo 40 is the tail's length, the tail, then the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scripted_faults.h"
#include "support/scripted_dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t faults = 2 * fuzzfaults::faultBytes;
    if (size < faults + 1) return 0;
    script::reset();
    script::dos().readFault = fuzzfaults::takeFault(data);
    script::dos().writeFault = fuzzfaults::takeFault(data + fuzzfaults::faultBytes);
    data += faults;
    size -= faults;
    size_t tailLength = data[0] % 40;
    if (tailLength + 1 > size) tailLength = 0;
    std::string tail(reinterpret_cast<const char*>(data) + 1, tailLength);
    for (char& c : tail)
        if (c == '\r') c = ' ';
    script::setCommandTail(" " + tail);
    script::dos().files["C:\\PROG.EXE"].assign(data + 1 + tailLength, data + size);
    front::RunState run{};
    script::runExtractor(run);
    return 0;
}
