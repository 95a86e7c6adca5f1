// Setting up the DOS services on Windows before the extractor runs.
#pragma once
#include <stdint.h>

#include "dos/windows/command_tail.h"

namespace dos::winhost {

// Forms the command tail from what stands behind the program's name. False
// when it does not fit its 127 bytes; the tail is then left empty.
bool hostSetCommandTail(const char16_t* arguments);
// The environment block, with the count 1 and the path of the running
// program (GetModuleFileNameW) when it can be had.
void hostSetOwnPath();
// The destination word of the parsed command line, as typed.
const uint8_t* hostDestinationWord();

} // namespace dos::winhost
