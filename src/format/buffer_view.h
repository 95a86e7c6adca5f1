// A view of one of the three 64 KiB buffers (directory, input, output window).
// Positions are 16 bits wide, so no index can leave its 65,536-byte buffer.
//
// A view is reached before it is indexed (`reach()`). On the host that is
// nothing; in the real-mode DOS build it loads the segment register through
// which the view's bytes are addressed. The decoder needs the input and the
// window at once, so those two have registers of their own: the input is
// reached through FS, the window through GS. The directory is never needed
// while a file is unpacked, so it shares FS with the input: unpackFile reaches
// its two buffers when it starts, and the caller reaches the directory again
// when it returns.
#pragma once
#include <stdint.h>

#ifndef KORVAL_DOS16

struct BufferView {
    uint8_t* bytes; // 65,536 bytes on the host
    uint8_t& operator[](uint16_t pos) const { return bytes[pos]; }
    void reach() const {}
    // The `count` bytes from `from` on to the buffer's start.
    void moveDown(uint16_t from, uint16_t count) const {
        __builtin_memmove(bytes, bytes + from, count);
    }
};

// The buffers keep their own names so that a build which reaches them through
// different segment registers can give each its own type.
typedef BufferView DirectoryView;
typedef BufferView InputView;
typedef BufferView WindowView;

#else

// Any of the three buffers, as the DOS calls, the CRC and the moves take it:
// its segment, loaded into a register of their own for the whole call.
struct BufferView {
    uint16_t segment;
    void moveDown(uint16_t from, uint16_t count) const;
};

// 256 is GS and 257 is FS to clang.
template <unsigned space> struct SegmentView {
    typedef __attribute__((address_space(space))) uint8_t Byte;
    uint16_t segment;
    Byte& operator[](uint16_t pos) const { return *reinterpret_cast<Byte*>(uintptr_t(pos)); }
    // The memory clobber keeps every access of the old segment before the
    // load and every access of the new one behind it.
    void reach() const {
        if constexpr (space == 256)
            asm volatile("movw %0, %%gs" ::"r"(segment) : "memory");
        else
            asm volatile("movw %0, %%fs" ::"r"(segment) : "memory");
    }
    void moveDown(uint16_t from, uint16_t count) const { BufferView(*this).moveDown(from, count); }
    operator BufferView() const { return {segment}; }
};

typedef SegmentView<257> DirectoryView;
typedef SegmentView<257> InputView;
typedef SegmentView<256> WindowView;

#endif
