// How host names become stored names, and which ones the extractor would not
// give back as they are.
#pragma once
#include <string>

#include "format/names.h"
#include "pack/problem.h"

namespace pack {

// The extractor's upper-casing: every byte from 0x61 up loses 0x20.
std::string upcased(const std::string& name);

// A stored name as korval prints it: control bytes and bytes above 0x7E,
// which a terminal could take as commands, as \xNN.
std::string printableName(const std::string& name);

// Why a host path component cannot be stored, or none when it can. `dos` adds
// the rules of DOS names: 8.3 form, the characters DOS allows once
// upper-cased, and no device names.
Problem componentProblem(const std::string& component, bool dos);

// Why `name` cannot be the file name of a DOS self-extracting file, or none:
// DOS runs only a valid name that ends in .EXE.
Problem dosProgramNameProblem(const std::string& name);

// The longest stored path, directory name and file name together.
const size_t maxStoredPath = format::maxStoredPath;

} // namespace pack
