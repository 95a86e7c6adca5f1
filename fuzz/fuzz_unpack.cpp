// Any bytes as one archived file: unpacking stays inside its buffers and ends.
#include <cstddef>
#include <cstdint>

#include "dos/dos.h"
#include "support/scripted_dos.h"
#include "unpack/unpack_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script::reset();
    script::dos().files["ARC"].assign(data, data + size);
    static uint8_t names[65536] = "ARC";
    uint16_t in, out;
    if (!dosOpen({names}, 0, &in) || !dosCreate(reinterpret_cast<const uint8_t*>("OUT"), 0, &out))
        return 0;
    unpack::UnpackWorkArea work;
    work.inputBuffer = dosInputBuffer();
    work.outputWindow = dosOutputWindow();
    unpack::unpackFile(in, out, work, size > 0 && data[0] & 1);
    return 0;
}
