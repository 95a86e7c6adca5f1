/*
 * Appends errno's text, so call it before anything else changes errno.
 */
#include "pack/error.h"

#include <cerrno>
#include <cstring>

namespace pack {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

} // namespace pack
