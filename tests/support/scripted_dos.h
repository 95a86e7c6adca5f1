// A scripted stand-in for the DOS services: an in-memory disk, a chosen
// version, environment block and command tail, and reads or writes that fail
// or come short at a chosen call. Linked instead of the host services.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "front/run_state.h"

namespace script {

using Bytes = std::vector<uint8_t>;

struct Fault {
    int call = 0;      // the 1-based call that misbehaves; 0 for none
    bool fail = false; // report failure, or else deliver `count` bytes
    uint16_t count = 0;
};

struct Dos {
    uint8_t version = 5;
    Bytes environment;
    std::map<std::string, Bytes> files; // by the name the program uses
    std::vector<std::string> directoriesMade;
    std::string console;
    std::vector<std::string>
        calls; // "open NAME", "create NAME", "seek O N", "read N", "write N", "mkdir P", "close"
    Fault readFault, writeFault;
    int reads = 0, writes = 0;
};

// The state of the scripted layer; reset() starts afresh with version 5, an
// environment naming "C:\PROG.EXE" as the own path, and an empty tail.
Dos& dos();
void reset();
void setOwnPath(const std::string& path, uint16_t count = 1);
void setCommandTail(const std::string& text); // the text without the CR
// Runs the whole extractor to its end and answers the exit code.
int runExtractor(front::RunState& run);
// Prepares `run` as the extractor's start does, without the banner.
void startRun(front::RunState& run);

} // namespace script
