// The extractor in front of an archive: which programs can be one.
#pragma once
#include <string>

#include "pack/archive_format.h"
#include "pack/problem.h"

namespace pack {

// Why `stub` cannot run a self-extracting file, or none when it can: it must be
// an ELF executable or an MZ executable, and what the system loads of it
// must end within its own bytes, so that the archive behind it is never
// loaded as part of the program. A stub that already carries an archive is
// refused too: that one would ride along unseen.
Problem stubProblem(const Bytes& stub);

// An MZ executable: the DOS extractor, whose archives hold DOS names.
bool isDosStub(const Bytes& stub);

} // namespace pack
