#include "cli/archive_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "cli/pipes.h"
#include "cli/report_text.h"
#include "format/archive_layout.h"
#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/fd.h"
#include "pack/storable_names.h"

namespace cli {

namespace {

// Whether the file at `path` ends in a trailer that leads to an archive
// header: one of ours. Opening a FIFO must not wait for a writer.
bool holdsArchive(const std::string& path) {
    const pack::Fd fd = pack::openFd(path, O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (!fd.isOpen() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    auto read = [&](uint64_t offset, uint8_t* to, size_t count) {
        return pack::preadFull(fd.get(), to, count, offset) == ssize_t(count);
    };
    uint32_t offset;
    uint8_t header[format::archiveHeaderSize];
    return format::findArchiveHeader(uint64_t(st.st_size), read, offset, header) ==
           format::ArchiveEnd::found;
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string refuseToReplace(const std::string& path, bool force) {
    struct stat st;
    if (path == "-" || stat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) throw pack::Error(path + ": is a directory");
    // Not even --force puts a file where a device, a pipe or a socket is:
    // root would lose /dev/null so.
    if (!S_ISREG(st.st_mode)) throw pack::Error(path + ": is not a regular file; not replaced");
    if (!holdsArchive(path)) {
        if (!force)
            throw pack::Error(path + ": exists and is not an archive; not replaced (--force "
                                     "replaces it)");
        return "it replaces a file that was no archive";
    }
    try {
        return "it replaces an archive of " +
               counted(pack::Archive(path).files().size(), "file", "files");
    } catch (const pack::Error&) {
        return "it replaces a damaged archive";
    }
}

void refuseDosProgramName(const std::string& path) {
    if (path == "-") return; // the user names the file
    if (const pack::Problem p = pack::dosProgramNameProblem(fileNameOf(path)))
        throw pack::Error(path + ": not written: the name \"" + fileNameOf(path) + "\" " +
                          describe(p));
}

pack::PackSummary writeArchiveAt(const std::string& path, const pack::Bytes& stub,
                                 const std::vector<pack::InputFile>& files,
                                 const pack::PackOptions& options) {
    if (path != "-") return pack::writeArchive(path, stub, files, options);
    refuseTerminalOutput();
    // The whole archive is built in the spool before the first byte is copied, so a failure while
    // packing throws with nothing of it on standard output.
    Spool spool;
    pack::PackSummary s = pack::writeArchiveTo(spool.fd(), "the archive", stub, files, options);
    copyToStandardOutput(spool.fd());
    return s;
}

} // namespace cli
