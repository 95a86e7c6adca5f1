// Files as the tests read, write and list them.
#pragma once
#include <string>
#include <vector>

std::string readFile(const std::string& path);
std::vector<uint8_t> readBytes(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes, bool executable = false);
bool pathExists(const std::string& path);
// Every regular file below `dir`, as "relative/path=size", sorted.
std::vector<std::string> listTree(const std::string& dir);
