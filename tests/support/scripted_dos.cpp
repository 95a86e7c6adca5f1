/*
 * Answers the program's DOS calls from one in-memory state that a test sets up before a run and
 * inspects after it. File bytes live in state.files under their names, while a handle holds just a
 * name and a position, so what is written stays readable after the close. File and directory calls
 * are logged before they can fail, so refused ones show in the log too. A run ends by a long jump
 * out of dosEndProgram back into runExtractor.
 */
#include "support/scripted_dos.h"

#include <csetjmp>
#include <cstring>

#include "dos/dos.h"
#include "format/command_tail.h"
#include "front/extraction.h"

using namespace dos;

namespace script {
namespace {

Dos state;
uint8_t tail[format::commandTailRoom];
// Each holds 64 KB, so a 16-bit position cannot leave it. reset() does not clear them: bytes of an
// earlier run remain.
uint8_t directoryBytes[65536], inputBytes[65536], windowBytes[65536];
// Good only while runExtractor below is still on the stack, since that is where setjmp filled it.
std::jmp_buf endOfRun;
int exitCode;

struct Open {
    std::string name;
    size_t pos = 0;
    bool writing = false;
};
std::map<uint16_t, Open> handles;
// DOS keeps handles 0 to 4 for the standard devices. Numbers are not reused before reset().
uint16_t nextHandle = 5;

} // namespace

Dos& dos() { return state; }

void reset() {
    // Assigned in place, so a reference got from dos() earlier stays valid.
    state = Dos{};
    handles.clear();
    nextHandle = 5;
    setOwnPath("C:\\PROG.EXE");
    setCommandTail("");
}

void setOwnPath(const std::string& path, uint16_t count) {
    // The zero bytes are added one by one because a literal's own terminator is lost on joining.
    std::string strings = std::string("PATH=C:\\DOS") + '\0' + "COMSPEC=C:\\COMMAND.COM" + '\0';
    Bytes& env = state.environment;
    env.assign(strings.begin(), strings.end());
    // An empty string ends the variables; behind it stand a count, low byte first (1 gives 01 00),
    // and the program's path.
    env.push_back(0);
    env.push_back(uint8_t(count));
    env.push_back(uint8_t(count >> 8));
    env.insert(env.end(), path.begin(), path.end());
    env.push_back(0);
}

void setCommandTail(const std::string& text) {
    format::writeCommandTail(tail, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int runExtractor(front::RunState& run) {
    // setjmp answers 0 at first and 1 after the jump, which then skips the run. Only dosEndProgram
    // sets exitCode.
    if (setjmp(endOfRun) == 0) front::runExtractor(run);
    return exitCode;
}

void startRun(front::RunState& run) { front::startRun(run); }

} // namespace script

using script::state;

namespace dos {

void dosDisplayChar(uint8_t c) { state.console += char(c); }

uint8_t dosMajorVersion() { return state.version; }

bool dosOpen(DirectoryView names, uint16_t pos, uint16_t* handle) {
    std::string name;
    for (uint16_t i = pos; names[i] != 0; i++) name += char(names[i]);
    state.calls.push_back("open " + name);
    if (!state.files.count(name)) return false;
    *handle = script::nextHandle++;
    script::handles[*handle] = {name, 0, false};
    return true;
}

bool dosCreate(const uint8_t* path, uint8_t, uint16_t* handle) {
    std::string name(reinterpret_cast<const char*>(path));
    state.calls.push_back("create " + name);
    for (const std::string& d : state.directoriesMade)
        if (name == d) return false;                       // a directory of that name
    if (name.find('?') != std::string::npos) return false; // stands for a name DOS refuses
    // Makes the entry if it is new and empties an existing file.
    state.files[name].clear();
    *handle = script::nextHandle++;
    script::handles[*handle] = {name, 0, true};
    return true;
}

namespace {

// Applies the fault of this call, if any: false to fail, or a shorter count.
bool applyFault(const script::Fault& f, int call, uint16_t& count) {
    // Calls are counted from 1, so a fault with call 0 never applies.
    if (f.call != call) return true;
    if (f.fail) return false;
    // A fault can only lower the count: 10 leaves a request for 4 bytes at 4.
    if (f.count < count) count = f.count;
    return true;
}

} // namespace

bool dosRead(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    state.calls.push_back("read " + std::to_string(count));
    if (!applyFault(state.readFault, ++state.reads, count)) return false;
    auto& h = script::handles.at(handle);
    const script::Bytes& f = state.files.at(h.name);
    // At or past the end this is a success with 0 bytes; at position 8 of a 10-byte file a request
    // for 4 gives 2.
    size_t n = h.pos < f.size() ? std::min<size_t>(count, f.size() - h.pos) : 0;
    for (size_t i = 0; i < n; i++) buffer[uint16_t(pos + i)] = f[h.pos + i];
    h.pos += n;
    *done = uint16_t(n);
    return true;
}

bool dosWrite(uint16_t handle, BufferView buffer, uint16_t pos, uint16_t count, uint16_t* done) {
    state.calls.push_back("write " + std::to_string(count));
    if (!applyFault(state.writeFault, ++state.writes, count)) return false;
    auto& h = script::handles.at(handle);
    script::Bytes& f = state.files.at(h.name);
    // Bytes go to the end of the file; the handle's position plays no part.
    for (uint32_t i = 0; i < count; i++) f.push_back(buffer[uint16_t(pos + i)]);
    *done = count;
    return true;
}

void dosSeek(uint16_t handle, SeekOrigin origin, int32_t offset) {
    state.calls.push_back("seek " + std::to_string(int(origin)) + " " + std::to_string(offset));
    auto& h = script::handles.at(handle);
    long size = long(state.files.at(h.name).size());
    // From the start the offset counts as unsigned; otherwise it is added to the size, so -4 in a
    // file of 100 bytes gives 96.
    long to = origin == seekFromStart ? long(uint32_t(offset)) : size + offset;
    // A target before the start leaves the position as it was.
    if (to >= 0) h.pos = size_t(to);
}

void dosClose(uint16_t handle) {
    state.calls.push_back("close");
    script::handles.erase(handle);
}

void dosMakeDirectory(const uint8_t* path, uint8_t) {
    state.directoriesMade.emplace_back(reinterpret_cast<const char*>(path));
    state.calls.push_back("mkdir " + state.directoriesMade.back());
}

void dosEndProgram(uint8_t code) {
    script::exitCode = code;
    std::longjmp(script::endOfRun, 1);
}

uint8_t* dosCommandTail() { return script::tail; }

uint8_t dosEnvironmentByte(uint16_t pos) {
    // Zero past the end lets a search for a terminator stop.
    return pos < state.environment.size() ? state.environment[pos] : 0;
}

DirectoryView dosDirectoryBuffer() { return {script::directoryBytes}; }
InputView dosInputBuffer() { return {script::inputBytes}; }
WindowView dosOutputWindow() { return {script::windowBytes}; }

} // namespace dos
