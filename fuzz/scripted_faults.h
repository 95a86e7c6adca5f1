// Faults of the scripted DOS layer chosen by a fuzz input: a read and a write
// that fail or come short at a chosen call, three bytes each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/scripted_dos.h"

namespace fuzzfaults {

const size_t faultBytes = 3;

// The call it strikes (0 for none) and the bytes it still moves; 0xFFFF for
// a call that fails.
inline script::Fault takeFault(const uint8_t* p) {
    uint16_t moved = uint16_t(p[1] << 8 | p[2]);
    return {p[0], moved == 0xFFFF, moved};
}

enum Struck { none, read, write };

// Which scripted fault took effect first, and where in the log of calls: a
// fault takes effect when its call is made and then fails or moves fewer
// bytes than asked.
struct FirstFault {
    Struck kind = none;
    size_t call = 0; // its place in dos().calls
};

inline FirstFault firstFault() {
    const script::Dos& d = script::dos();
    int reads = 0, writes = 0;
    for (size_t i = 0; i < d.calls.size(); i++) {
        const std::string& c = d.calls[i];
        bool isRead = c.rfind("read ", 0) == 0;
        if (!isRead && c.rfind("write ", 0) != 0) continue;
        const script::Fault& f = isRead ? d.readFault : d.writeFault;
        if (f.call != (isRead ? ++reads : ++writes)) continue;
        unsigned long asked = std::stoul(c.substr(c.find(' ') + 1));
        if (f.fail || f.count < asked) return {isRead ? read : write, i};
    }
    return {};
}

} // namespace fuzzfaults
