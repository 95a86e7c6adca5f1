/*
 * Finds, reads and checks the extractor that goes in front of an archive. Command-line words are
 * first gathered into a StubChoice, with no file opened yet; loadStub then settles on one path,
 * from the file named, the target named or the machine's own target, and reads it whole. The
 * search yields only a path, so loadStub checks the bytes themselves against the target, when
 * there is one, wherever the path came from. Contradictory words end in a UsageError, files that
 * will not do in a pack::Error.
 */
#include "cli/stubs.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>

#include "dos/linux/host_start.h"
#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/input_reader.h"
#include "pack/stub.h"

using namespace dos::linuxhost;

namespace cli {

const Option targetOption = {0, "target", "NAME",
                             "the extractor for NAME in front (korval targets lists them)"};
const Option stubOption = {0, "stub", "FILE",
                           "the extractor to put in front (an ELF or MZ executable)"};
const Option dosOption = {0, "dos", nullptr,
                          "short for --target dos: MOLV.EXE, and DOS names only"};

namespace {

// The directory of the running korval.
std::string ownDirectory() {
    std::string self = hostExecutablePath();
    size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

std::string targetNames() {
    std::string names;
    for (const pack::Target& t : pack::targets())
        names += std::string(names.empty() ? "" : ", ") + t.name;
    return names;
}

void chooseTarget(StubChoice& choice, const pack::Target* target, const std::string& option,
                  const char* command) {
    // Targets are compared by address, so --dos beside --target dos passes, and the later word is
    // kept for messages. Two different ones are refused here, before any file is read.
    if (choice.target != nullptr && choice.target != target)
        throw UsageError{command,
                         "give one target: " + choice.option + " and " + option + " name two"};
    choice.target = target;
    choice.option = option;
}

std::string placesText() {
    std::string text;
    std::vector<std::string> places = extractorPlaces();
    for (size_t i = 0; i < places.size(); i++)
        text += (i == 0 ? "" : i + 1 == places.size() ? " or " : ", ") + places[i];
    return text;
}

// A file of at most 4 GiB read whole, or why it cannot be.
pack::Bytes readStub(const std::string& path) {
    const std::string what = "the stub " + path;
    std::error_code e;
    // The error code keeps is_directory from throwing; for a path it cannot examine it returns
    // false, and the stat below gives the reason.
    if (std::filesystem::is_directory(path, e)) throw pack::Error(what + ": is a directory");
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw pack::Error(pack::systemError(what));
    // A device or a FIFO named by mistake could go on for ever, or block.
    if (!S_ISREG(st.st_mode)) throw pack::Error(what + ": is not a regular file");
    if (uint64_t(st.st_size) > 0xFFFFFFFF)
        throw pack::Error(what + ": is 4 GiB or larger, more than an archive can hold");
    pack::InputFile file;
    file.hostPath = path;
    file.size = uint64_t(st.st_size);
    file.changeTime = pack::changeTimeOf(st);
    pack::InputReader reader(file);
    pack::Bytes bytes(size_t(file.size));
    // A file cut short after the stat yields fewer bytes than its size then, and is refused here
    // as changed.
    if (reader.read(bytes.data(), bytes.size()) != bytes.size() || !reader.unchanged())
        throw pack::Error(what + ": changed while it was read");
    if (const pack::Problem p = pack::stubProblem(bytes))
        throw pack::Error(what + " cannot run an archive: " + describe(p));
    return bytes;
}

} // namespace

bool takeStubWord(const Word& w, StubChoice& choice, const char* command) {
    if (w.is("--stub")) {
        choice.path = w.text;
    } else if (w.is("--target")) {
        const pack::Target* t = pack::findTarget(w.text);
        if (t == nullptr)
            throw UsageError{command,
                             "unknown target '" + w.text + "'; the targets: " + targetNames()};
        chooseTarget(choice, t, "--target " + w.text, command);
    } else if (w.is("--dos")) {
        chooseTarget(choice, pack::findTarget("dos"), "--dos", command);
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> extractorPlaces() {
    const std::filesystem::path bin = ownDirectory();
    // The ".." parts are folded as text, without a look at the disk: /usr/bin/../lib becomes
    // /usr/lib.
    return {(bin / KORVAL_STUBS_FROM_BIN).lexically_normal().string(), bin.string()};
}

std::string findExtractor(const pack::Target& target) {
    std::vector<std::string> names = {target.extractor};
    // The build machine's own Linux extractor is also molv, beside korval.
    if (target.format == pack::ExecutableFormat::elf) names.push_back("molv");
    // Directories come before names: a fitting molv in the first directory wins over the
    // extractor's own name in the second.
    for (const std::string& dir : extractorPlaces()) {
        for (const std::string& name : names) {
            std::string path = (std::filesystem::path(dir) / name).string();
            if (access(path.c_str(), R_OK) != 0) continue;
            // A file under the target's own name is returned unread, as loadStub checks it later.
            // The name molv does not tell the processor, so that file is read and must match
            // before it counts.
            if (name == target.extractor) return path;
            // A molv that cannot be read, or cannot run an archive, ends only its own try; the
            // search goes on to the next directory.
            try {
                if (pack::isProgramFor(target, readStub(path))) return path;
            } catch (const pack::Error&) {}
        }
    }
    return "";
}

const pack::Target* hostTarget() {
    struct utsname u;
    // A failing uname and a processor without a target both give nullptr, which loadStub answers
    // with whatever molv it finds.
    return uname(&u) == 0 ? pack::linuxTarget(u.machine) : nullptr;
}

Stub loadStub(const StubChoice& choice) {
    Stub s;
    const pack::Target* target = choice.target;
    // A named file skips the search and the default target. With no target word beside it, target
    // stays null and the program check below does not apply.
    if (!choice.path.empty()) {
        s.path = choice.path;
    } else {
        if (target == nullptr) target = hostTarget();
        if (target != nullptr) {
            s.path = findExtractor(*target);
            if (s.path.empty())
                throw pack::Error((choice.option.empty() ? "" : choice.option + ": ") +
                                  "there is no extractor for " + target->name + " (" +
                                  target->label + "): no " + target->extractor + " in " +
                                  placesText() +
                                  "; this build did not make it, or it is not installed "
                                  "(korval targets); name one with --stub FILE");
        } else {
            // A processor without a target of its own: the molv built beside
            // korval, whatever it is.
            for (const std::string& dir : extractorPlaces()) {
                std::string path = (std::filesystem::path(dir) / "molv").string();
                // The first directory with a readable molv wins: later ones find the path already
                // set.
                if (s.path.empty() && access(path.c_str(), R_OK) == 0) s.path = path;
            }
            if (s.path.empty())
                throw pack::Error("there is no extractor molv in " + placesText() +
                                  "; name one with --stub FILE");
        }
    }
    s.bytes = readStub(s.path);
    if (target != nullptr && !pack::isProgramFor(*target, s.bytes)) {
        const std::string what = "the stub " + s.path + " is not ";
        throw pack::Error((choice.option.empty() ? "" : choice.option + ": ") + what +
                          (target->format == pack::ExecutableFormat::mz
                               ? std::string("a DOS program (an MZ executable)")
                               : "a program for " + std::string(target->label)));
    }
    // Taken from the bytes, as the choice may hold no target at all: with --stub alone, or with
    // the molv fallback.
    s.target = pack::targetOfStub(s.bytes);
    // An MZ program is run by DOS, or by Windows, which takes DOS names as well.
    s.dos = target != nullptr ? target->dosNames : pack::isDosStub(s.bytes);
    return s;
}

} // namespace cli
