// The extractor that korval puts in front of an archive, and where korval
// finds each target's.
#pragma once
#include <string>
#include <vector>

#include "cli/options.h"
#include "pack/archive_format.h"
#include "pack/targets.h"

namespace pack {
class Archive;
}

namespace cli {

struct Stub {
    std::string path;
    pack::Bytes bytes;
    const pack::Target* target; // nullptr for a program that is none of ours
    bool dos;                   // its archives hold DOS names, and run as NAME.EXE
};

// What the command line says of the stub: a file, a target, or both (the
// file must then be a program for that target).
struct StubChoice {
    std::string path;
    const pack::Target* target = nullptr;
    std::string option; // the words that named the target, for messages
};

extern const Option targetOption, stubOption, dosOption;

// Takes --stub, --target and --dos (and under restub --linux); false for
// any other word. Throws UsageError for an unknown target or two of them.
bool takeStubWord(const Word& word, StubChoice& choice, const char* command);

// The stub chosen, or without a file the extractor of the target: by default
// the Linux one of the machine korval runs on. Read and checked; throws
// pack::Error naming the file and the reason.
Stub loadStub(const StubChoice& choice);

// The directories where korval looks for extractors, in order: the
// installed stub directory relative to korval, then korval's own.
std::vector<std::string> extractorPlaces();

// The extractor of `target` found there, or "": its own file name, or for a
// Linux target molv, when it is a program for that target.
std::string findExtractor(const pack::Target& target);

// The Linux target of the machine korval runs on, or nullptr when there is
// no extractor for its processor.
const pack::Target* hostTarget();

} // namespace cli
