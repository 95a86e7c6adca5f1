// The DOS services the extractor relies on, gathered in one place. Nothing
// else in the extractor calls the operating system.
#pragma once
#include <stdint.h>

#include "format/buffer_view.h"

namespace dos {

enum SeekOrigin : uint8_t { seekFromStart = 0, seekFromEnd = 2 };

// 02h: one character to standard output, unbuffered.
void dosDisplayChar(uint8_t c);
// 30h: the major version.
uint8_t dosMajorVersion();
// 3Dh, read only: the NUL-terminated name at `pos` of `names`.
bool dosOpen(DirectoryView names, uint16_t pos, uint16_t* handle);
// Output paths begin with the destination the user named; the stored names
// of the archive start at `storedStart`. A host with links follows them only
// in the destination part.
//
// 3Ch, attribute 0: a new empty file (an existing one is cut to length 0),
// never a device.
bool dosCreate(const uint8_t* path, uint8_t storedStart, uint16_t* handle);
// 3Fh and 40h: `done` receives the byte count the system reports.
bool dosRead(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done);
bool dosWrite(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done);
// 42h: the result is not reported; a bad position shows in the next read.
void dosSeek(uint16_t handle, SeekOrigin origin, int32_t offset);
// 3Eh.
void dosClose(uint16_t handle);
// 39h: the result is not reported.
void dosMakeDirectory(const uint8_t* path, uint8_t storedStart);
// 4Ch.
[[noreturn]] void dosEndProgram(uint8_t exitCode);

// The program segment prefix's command tail at 80h: a length byte, then at
// most 127 bytes of text ending in a carriage return.
uint8_t* dosCommandTail();
// The environment block: NUL-terminated strings, an empty string, a 16-bit
// count (low byte first) and, when it is 1, the program's own path.
uint8_t dosEnvironmentByte(uint16_t pos);

// The memory taken at load beyond the program image.
DirectoryView dosDirectoryBuffer();
InputView dosInputBuffer();
WindowView dosOutputWindow();

} // namespace dos
