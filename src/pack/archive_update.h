// What korval u, d and restub keep of an archive: its files' packed entries,
// copied as they are, and the extractor in front of them.
#pragma once
#include <string>
#include <vector>

#include "pack/archive_reader.h"
#include "pack/input_files.h"

namespace pack {

// The archive's files as entries to copy, in stored order, without those
// that `dropped` marks (it may be empty). Throws Error when one of them
// cannot be copied as it is: its packed header is unreadable, or it lies
// outside the archive's data or over another entry.
std::vector<InputFile> keptFiles(const Archive& archive, const std::vector<bool>& dropped);

// The bytes in front of the archive header.
Bytes stubOf(const Archive& archive);

// `kept`, without the files that `added` replace, with `added` put in at
// their places in stored order; the kept files keep their own order.
std::vector<InputFile> withAdded(const std::vector<InputFile>& kept,
                                 const std::vector<InputFile>& added);

// The added files of `files` that cannot be stored beside the others:
// where a kept file has the path of their directory, or they the path of a
// kept file's directory, or their stored path is too long. Each names its
// host path.
std::vector<StoredNameProblem> addedFileProblems(const std::vector<InputFile>& files);

} // namespace pack
