// The extractor's run on Linux, from the process's words on: the freestanding
// start-up (start.cpp) and the hosted main (hosted_main.cpp) both end here.
#pragma once

namespace dos::linuxhost {

// The program's own file: /proc/self/exe where it opens, else `execPath`,
// the path the kernel was given at exec (AT_EXECFN, which a root without
// /proc still has), or null.
const char* ownFile(const char* execPath);

// Answers --help and --version, or checks that the words fit a DOS command
// tail and extracts.
[[noreturn]] void molvMain(int argc, const char* const* argv, const char* ownPath);

} // namespace dos::linuxhost
