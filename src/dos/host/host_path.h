// How a DOS path names a file on the host.
#pragma once
#include <string>

// Whether an existing host name answers to a name the extractor formed: an
// exact match, or one that differs only in ASCII case, or one that the
// extractor's own upper-casing (every byte from 0x61 up loses 0x20) turns
// into it, so that an existing "café" is found for the extractor's
// "CAF\xA3\x89". Where several answer, an exact match comes first.
std::string asciiLowerCase(std::string name);
std::string dosUpperCase(std::string name);
bool answersTo(const std::string& existing, const std::string& dosName);

// Both '\' and '/' separate components and a leading drive "X:" is dropped
// ("X:" alone is the current directory, "X:\" the root). Each component that
// exists is matched as answersTo tells, an exact match first; the first one
// that does not exist, and everything behind it, stay as given. Links are
// followed: this is for the paths the user names.
std::string hostPath(const unsigned char* dosPath);
