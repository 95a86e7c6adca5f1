#include "pack/archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <deque>
#include <future>
#include <thread>

#include "pack/codes.h"
#include "pack/encoder.h"
#include "pack/error.h"
#include "pack/mapped_file.h"
#include "pack/processors.h"
#include "pack/segment.h"

namespace pack {

namespace {

const uint64_t maxOffset = 0xFFFFFFFFull;

// The temporary file, removed when a signal ends the program half-way.
char pendingTemp[PATH_MAX + 1];

extern "C" void removePendingTemp(int sig) {
    if (pendingTemp[0] != 0) unlink(pendingTemp);
    signal(sig, SIG_DFL);
    raise(sig);
}

class TempFile {
  public:
    explicit TempFile(const std::string& beside) {
        size_t slash = beside.rfind('/');
        std::string dir = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? beside : beside.substr(slash + 1);
        path_ = dir + "." + base + ".korval-XXXXXX";
        if (path_.size() > PATH_MAX) throw Error(beside + ": the path is too long");
        fd_ = mkstemp(path_.data());
        if (fd_ < 0) throw Error(systemError("cannot create a file beside " + beside));
        std::strcpy(pendingTemp, path_.c_str());
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, removePendingTemp);
    }
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        if (!kept_) unlink(path_.c_str());
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        pendingTemp[0] = 0;
    }
    int fd() const { return fd_; }
    void renameTo(const std::string& target) {
        if (close(fd_) != 0) throw Error(systemError(target));
        fd_ = -1;
        if (rename(path_.c_str(), target.c_str()) != 0) throw Error(systemError(target));
        kept_ = true;
    }

  private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// Buffered writes at a position that may be moved back.
class Output {
  public:
    Output(int fd, const std::string& name) : fd_(fd), name_(name) { buffer_.reserve(1 << 20); }
    void write(const uint8_t* bytes, size_t count) {
        if (buffer_.size() + count > buffer_.capacity()) flush();
        if (count >= buffer_.capacity()) {
            writeAt(pos_, bytes, count);
            pos_ += count;
            return;
        }
        buffer_.insert(buffer_.end(), bytes, bytes + count);
    }
    void write(const Bytes& b) { write(b.data(), b.size()); }
    uint64_t position() const { return pos_ + buffer_.size(); }
    void seek(uint64_t pos) {
        flush();
        pos_ = pos;
    }
    void writeAt(uint64_t pos, const uint8_t* bytes, size_t count) {
        while (count > 0) {
            ssize_t n = pwrite(fd_, bytes, count, off_t(pos));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Error(systemError(name_));
            bytes += n;
            count -= size_t(n);
            pos += uint64_t(n);
        }
    }
    void flush() {
        writeAt(pos_, buffer_.data(), buffer_.size());
        pos_ += buffer_.size();
        buffer_.clear();
    }

  private:
    int fd_;
    std::string name_;
    std::vector<uint8_t> buffer_;
    uint64_t pos_ = 0; // where the buffer's first byte goes
};

// A file's packed entry, header and data, or none when the file is to be
// stored: method 2 must beat storing, headers counted (18 + packed < 8 + size).
struct PackedEntry {
    bool packed;
    Bytes entry;
};

EncodeOptions encodeOptions(const PackOptions& options, uint64_t size) {
    EncodeOptions eo;
    eo.level = options.level;
    eo.threads = options.threads;
    eo.sizeLimit = size - (method2HeaderSize - storedHeaderSize) - 1;
    return eo;
}

bool worthPacking(const PackOptions& options, uint64_t size) {
    return options.level > 0 && size > method2HeaderSize - storedHeaderSize;
}

Bytes header(uint64_t size, const EncodedStream& s) {
    return method2Header(
        {uint32_t(size), uint32_t(s.size), s.unpackedCrc, s.packedCrc, uint8_t(s.chunkEnds)});
}

// Files are packed ahead of the writer, several at a time, into memory;
// one that is larger than this is packed in place, its segments spread over
// the threads. The archive's bytes are the same either way.
const uint64_t packedAheadLimit = 64ull << 20;

PackedEntry packAhead(const InputFile& f, const PackOptions& options, int threads) {
    PackedEntry p = {false, {}};
    if (!worthPacking(options, f.size)) return p;
    MappedFile in(f.hostPath, int64_t(f.size));
    EncodeOptions eo = encodeOptions(options, in.size());
    eo.threads = threads;
    p.entry.resize(method2HeaderSize);
    EncodedStream s = encodeMethod2(in.data(), in.size(), eo, [&](const uint8_t* b, size_t n) {
        p.entry.insert(p.entry.end(), b, b + n);
    });
    if (!s.complete) return {false, {}};
    Bytes h = header(in.size(), s);
    std::copy(h.begin(), h.end(), p.entry.begin());
    p.packed = true;
    return p;
}

std::string tooLarge(const std::string& what) {
    return what + ": the archive would grow past 4 GiB, beyond the 32-bit offsets it can hold";
}

} // namespace

void checkOffsets(uint64_t stubSize, uint64_t dirSize, const std::vector<uint64_t>& entrySizes,
                  const std::vector<InputFile>& files) {
    uint64_t at = stubSize + dirSize;
    for (size_t i = 0; i < entrySizes.size(); i++) {
        if (at > maxOffset) throw Error(tooLarge(files[i].hostPath));
        at += entrySizes[i];
    }
    // The trailer too: the whole file stays within reach of a 32-bit seek.
    if (at + trailerSize > maxOffset + 1)
        throw Error(tooLarge(entrySizes.empty() ? "the stub" : files.back().hostPath));
}

PackSummary writeArchive(const std::string& archive, const Bytes& stub,
                         const std::vector<InputFile>& files, const PackOptions& options) {
    if (stub.size() > maxOffset) throw Error("the stub is larger than 4 GiB");
    const size_t dirSize = archiveDirectory(files, {}).size();
    TempFile temp(archive);
    Output out(temp.fd(), archive);
    out.write(stub);
    out.seek(stub.size() + dirSize);

    PackSummary summary = {0, 0};
    std::vector<uint32_t> offsets;
    std::vector<uint64_t> entrySizes;
    uint64_t done = 0;
    const uint64_t segmentBytes = uint64_t(chunksPerSegment) * chunkOutput;
    const size_t threads = size_t(options.threads > 0 ? options.threads : processorsAvailable());
    // Files being packed ahead, in order, by index, and their input bytes.
    std::deque<std::pair<size_t, std::future<PackedEntry>>> ahead;
    uint64_t aheadBytes = 0;
    size_t next = 0; // the next file to look at for packing ahead
    auto fillAhead = [&](size_t from) {
        if (threads < 2) return;
        if (next < from) next = from;
        for (; next < files.size() && ahead.size() < 2 * threads; next++) {
            uint64_t size = files[next].size;
            if (size > packedAheadLimit || aheadBytes + size > packedAheadLimit) break;
            // A file of several segments parses them on threads of its own.
            int own = int(std::min<uint64_t>(threads, (size + segmentBytes - 1) / segmentBytes));
            ahead.emplace_back(next,
                               std::async(std::launch::async, packAhead, std::cref(files[next]),
                                          std::cref(options), std::max(own, 1)));
            aheadBytes += size;
        }
    };
    for (size_t i = 0; i < files.size(); i++) {
        const InputFile& f = files[i];
        uint64_t entry = out.position();
        entrySizes.push_back(0);
        checkOffsets(stub.size(), dirSize, entrySizes, files);
        offsets.push_back(uint32_t(entry));
        fillAhead(i);
        int method = 0;
        if (!ahead.empty() && ahead.front().first == i) {
            PackedEntry p = ahead.front().second.get();
            ahead.pop_front();
            aheadBytes -= f.size;
            fillAhead(i + 1);
            if (p.packed) {
                method = 2;
                out.write(p.entry);
            }
        } else if (worthPacking(options, f.size)) {
            MappedFile in(f.hostPath, int64_t(f.size));
            EncodeOptions eo = encodeOptions(options, in.size());
            if (options.progress) eo.progress = [&](uint64_t n) { options.progress(done + n); };
            out.seek(entry + method2HeaderSize);
            EncodedStream s = encodeMethod2(in.data(), in.size(), eo,
                                            [&](const uint8_t* b, size_t n) { out.write(b, n); });
            if (s.complete) {
                method = 2;
                out.flush();
                Bytes h = header(in.size(), s);
                out.writeAt(entry, h.data(), h.size());
            } else {
                out.seek(entry);
            }
        }
        if (method == 0) {
            MappedFile in(f.hostPath, int64_t(f.size));
            out.write(storedHeader(uint32_t(in.size())));
            out.write(in.data(), in.size());
        }
        entrySizes.back() = out.position() - entry;
        checkOffsets(stub.size(), dirSize, entrySizes, files);
        done += f.size;
        summary.unpacked += f.size;
        if (options.progress) options.progress(done);
        if (options.fileDone) options.fileDone(f, method, entrySizes.back());
    }
    Bytes trailer;
    put32(trailer, uint32_t(stub.size()));
    out.write(trailer);
    summary.archive = out.position();
    out.flush();
    Bytes dir = archiveDirectory(files, offsets);
    out.writeAt(stub.size(), dir.data(), dir.size());
    // A stored file written over a packed attempt may leave bytes behind.
    if (ftruncate(temp.fd(), off_t(summary.archive)) != 0) throw Error(systemError(archive));
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(temp.fd(), 0777 & ~mask) != 0) throw Error(systemError(archive));
    temp.renameTo(archive);
    return summary;
}

} // namespace pack
