// Setting up the DOS services on the host before the extractor runs.
#pragma once

// Forms the command tail from the arguments, each preceded by one space and
// the whole ended by a carriage return. False when they do not fit its 127
// bytes; the tail is then left empty.
bool hostSetCommandTail(int argc, const char* const* argv);
// Fills the environment block from the process's environment, with the count
// 1 and `ownPath` as the program's own path.
void hostSetOwnPath(const char* ownPath);
// The path of the running executable.
const char* hostExecutablePath();

// korval x's console: paths with '/' between their levels, bytes of names
// that a terminal could take for controls shown escaped ("\x9b"), and the
// cause of each failed file on standard error behind its report line.
// molv's console keeps its bytes.
void hostUseKorvalConsole();
// Writes out what the console still holds; molv's end does it itself.
void hostFlushConsole();
// The error of the first write of the console that failed, which lost what
// followed; 0 when every byte arrived.
int hostConsoleLost();
