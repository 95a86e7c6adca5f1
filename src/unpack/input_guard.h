// Under AddressSanitizer the input buffer's bytes behind the input's end are
// poisoned while a stream is decoded, so that a read past the end shows even
// though it stays inside the buffer; elsewhere these are no-ops.
#pragma once
#include <stdint.h>

#include "format/buffer_view.h"

#if !defined(KORVAL_DOS16) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVAL_GUARD_INPUT 1
#endif
#elif !defined(KORVAL_DOS16) && defined(__SANITIZE_ADDRESS__)
#define KORVAL_GUARD_INPUT 1
#endif

#if KORVAL_GUARD_INPUT
extern "C" void __asan_poison_memory_region(void const volatile* addr, __SIZE_TYPE__ size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, __SIZE_TYPE__ size);
#endif

namespace unpack {

// Opens buffer[pos, pos + count) for the bytes about to be read there.
inline void openInput([[maybe_unused]] InputView buffer, [[maybe_unused]] uint16_t pos,
                      [[maybe_unused]] uint16_t count) {
#if KORVAL_GUARD_INPUT
    __asan_unpoison_memory_region(&buffer[pos], count);
#endif
}

// Poisons the buffer from `end`, the input's end, to its last byte.
inline void closeInput([[maybe_unused]] InputView buffer, [[maybe_unused]] uint16_t end) {
#if KORVAL_GUARD_INPUT
    __asan_poison_memory_region(&buffer[end], 0x10000 - end);
#endif
}

// Gives the whole buffer back, as it was before decoding.
inline void releaseInput([[maybe_unused]] InputView buffer) {
#if KORVAL_GUARD_INPUT
    __asan_unpoison_memory_region(&buffer[0], 0x10000);
#endif
}

} // namespace unpack
