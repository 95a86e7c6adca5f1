// The command tail as DOS would hand it over, from the one command line
// Windows gives a program.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace wintail {

// What stands behind the program's name, its blanks included. The name is
// taken as Windows takes it: from a quote to the next quote, else up to the
// first blank.
const char16_t* argumentsOf(const char16_t* commandLine);

enum Request : uint8_t { extract, showHelp, showVersion, tooLong };

// --help or --version as a word of its own, anywhere: the first of them
// answers. A word is what stands between blanks (spaces and tabs).
Request requestOf(const char16_t* arguments);

// The tail: a length byte, the arguments in UTF-8 and a carriage return,
// text and CR at most 127 bytes. tooLong when they do not fit; the tail is
// then left empty. `tail` has room for 256 bytes.
Request formTail(const char16_t* arguments, uint8_t* tail);

} // namespace wintail
