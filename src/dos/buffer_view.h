// A view of one of the three 64 KiB buffers (directory, input, output window).
// Positions are 16 bits wide, so no index can leave its 65,536-byte buffer.
#pragma once
#include <stdint.h>

struct BufferView {
    uint8_t* bytes; // 65,536 bytes on the host
    uint8_t& operator[](uint16_t pos) const { return bytes[pos]; }
};

// The buffers keep their own names so that a build which reaches them through
// different segment registers can give each its own type.
typedef BufferView DirectoryView;
typedef BufferView InputView;
typedef BufferView WindowView;
