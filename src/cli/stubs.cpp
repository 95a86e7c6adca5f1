#include "cli/stubs.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dos/host/host_start.h"
#include "pack/error.h"
#include "pack/stub.h"

namespace cli {

namespace {

// The directory of the running korval.
std::string ownDirectory() {
    std::string self = hostExecutablePath();
    size_t slash = self.rfind('/');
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
    if (std::filesystem::is_directory(s.path, e)) throw pack::Error(what + ": is a directory");
    std::ifstream f(s.path, std::ios::binary);
    if (!f) throw pack::Error(pack::systemError(what));
    s.bytes.assign(std::istreambuf_iterator<char>(f), {});
    if (f.bad()) throw pack::Error(pack::systemError(what));
    std::string problem = s.bytes.empty() ? "it is empty" : pack::stubProblem(s.bytes);
    if (!problem.empty()) throw pack::Error(what + " cannot run an archive: " + problem);
    s.dos = pack::isDosStub(s.bytes);
    if (dos && !s.dos)
        throw pack::Error(std::string(option) + ": " + what +
                          " is not a DOS program (an MZ executable)");
    return s;
}

} // namespace cli
