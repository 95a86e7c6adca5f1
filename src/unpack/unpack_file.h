// One archived file from its packed header at the archive's current position.
#pragma once
#include <stdint.h>

#include "format/buffer_policy.h"
#include "format/buffer_view.h"
#include "unpack/crc16.h"

namespace unpack {

struct UnpackWorkArea {
    InputView inputBuffer;
    WindowView outputWindow;
    Crc16Table crcTable;
};

enum UnpackStatus : int8_t {
    notPacked = 0,
    packedCrcBad = -1,
    unpackedCrcBad = -2,
    readFailed = -3,
    writeFailed = -4,
};

// After success `value` is the header's unpackedSize; after a failure it is
// the UnpackStatus, sign-extended. A clear flag with value 0 is notPacked.
struct UnpackResult {
    bool success;
    uint32_t value;
};

inline UnpackStatus unpackStatus(UnpackResult r) { return UnpackStatus(int32_t(r.value)); }

UnpackResult unpackFile(uint16_t archiveHandle, uint16_t outputHandle, UnpackWorkArea& work,
                        bool copyPacked);

} // namespace unpack
