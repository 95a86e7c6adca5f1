// The state of one run of the extractor.
#pragma once
#include <stdint.h>

#include "format/buffer_view.h"
#include "format/names.h"
#include "unpack/unpack_file.h"

namespace front {

struct Options {
    bool copyPacked;  // -c
    bool stopOnError; // -e
    bool oneLine;     // -l
    bool namesOnly;   // -n
    bool recurse;     // -r
    bool silent;      // -s
};

const uint8_t commandTailSize = 128; // the length byte and 127 bytes of text
const uint8_t specBufferSize = 128;  // the longest word of the tail and its NUL
using format::outputPathSize;

struct RunState {
    Options options;
    uint8_t* commandTail;    // position 0 is the length byte, overwritten with 0
    uint8_t destinationWord; // positions in the tail; 0 for none
    uint8_t specWord;
    uint8_t column; // characters written since the last control character

    uint16_t archiveHandle;
    uint16_t dirSize;
    DirectoryView directoryBuffer; // header at 0 to 7, the directory behind it

    uint8_t prefixEnd;
    uint8_t storedStart;      // where the stored directory name begins in outputPath
    uint8_t prefixState;      // a PathState
    uint16_t prefixDirectory; // dirName of the entry whose prefix outputPath holds

    uint16_t pendingDirectory; // dirName of the entry whose prefix is not built; 0 for none
    uint8_t filesExtracted;
    bool anyFailed;

    unpack::UnpackWorkArea unpack;

    uint8_t specBuffer[specBufferSize];
    uint8_t outputPath[outputPathSize];
};

} // namespace front
