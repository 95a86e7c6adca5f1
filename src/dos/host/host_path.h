// How a DOS path names a file on the host.
#pragma once
#include <string>

// Both '\' and '/' separate components and a leading drive "X:" is dropped
// ("X:" alone is the current directory, "X:\" the root). Each component that
// exists is matched case-insensitively, an exact match first; the first one
// that does not exist, and everything behind it, stay as given.
std::string hostPath(const unsigned char* dosPath);
