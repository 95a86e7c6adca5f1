/*
 * Finds, reads and checks the executable that goes in front of an archive. loadStub takes the path
 * it is given or has defaultStub search two directories worked out from the running program's
 * location. It then refuses whatever is not a regular file of a size an archive can hold, before
 * reading it whole into memory. Only the bytes read decide whether the stub can run an archive and
 * whether it is a DOS one.
 */
#include "cli/stubs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos/host/host_start.h"
#include "pack/error.h"
#include "pack/input_reader.h"
#include "pack/stub.h"

namespace cli {

namespace {

// The directory of the running korval.
std::string ownDirectory() {
    std::string self = hostExecutablePath();
    size_t slash = self.rfind('/');
    // If the program's own path could not be read it is empty and has no slash, so the current
    // directory is used.
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

// An installed korval finds its stubs in their own directory, a built one
// beside itself.
std::string defaultStub(bool dos, const char* option) {
    const std::string name = dos ? "MOLV.EXE" : "molv";
    const std::filesystem::path bin = ownDirectory();
    const std::filesystem::path places[] = {bin / KORVAL_STUBS_FROM_BIN, bin};
    for (const std::filesystem::path& dir : places) {
        std::string path = (dir / name).lexically_normal().string();
        // The first readable match wins; loadStub still checks what it is.
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    const std::string where = places[0].lexically_normal().string() + " or " + bin.string();
    throw pack::Error((dos ? std::string(option) + ": there is no DOS extractor "
                           : std::string("there is no extractor ")) +
                      name + " in " + where + "; name one with --stub FILE");
}

} // namespace

Stub loadStub(const std::string& given, bool dos, const char* option) {
    Stub s;
    s.path = given.empty() ? defaultStub(dos, option) : given;
    const std::string what = "the stub " + s.path;
    std::error_code e;
    // With an error code this does not throw: a missing path counts as no directory, and stat
    // below reports the cause.
    if (std::filesystem::is_directory(s.path, e)) throw pack::Error(what + ": is a directory");
    struct stat st;
    if (stat(s.path.c_str(), &st) != 0) throw pack::Error(pack::systemError(what));
    // A device or a FIFO named by mistake could go on for ever, or block.
    if (!S_ISREG(st.st_mode)) throw pack::Error(what + ": is not a regular file");
    // 4,294,967,295 bytes still pass; one more is refused.
    if (uint64_t(st.st_size) > 0xFFFFFFFF)
        throw pack::Error(what + ": is 4 GiB or larger, more than an archive can hold");
    pack::InputFile file;
    file.hostPath = s.path;
    file.size = uint64_t(st.st_size);
    file.changeTime = pack::changeTimeOf(st);
    pack::InputReader reader(file);
    s.bytes.resize(size_t(file.size));
    if (reader.read(s.bytes.data(), s.bytes.size()) != s.bytes.size() || !reader.unchanged())
        throw pack::Error(what + ": changed while it was read");
    // Emptiness is settled first, so stubProblem sees at least one byte.
    std::string problem = s.bytes.empty() ? "it is empty" : pack::stubProblem(s.bytes);
    if (!problem.empty()) throw pack::Error(what + " cannot run an archive: " + problem);
    s.dos = pack::isDosStub(s.bytes);
    if (dos && !s.dos)
        throw pack::Error(std::string(option) + ": " + what +
                          " is not a DOS program (an MZ executable)");
    return s;
}

} // namespace cli
