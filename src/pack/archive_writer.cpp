#include "pack/archive_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "pack/codes.h"
#include "pack/crc.h"
#include "pack/error.h"
#include "pack/fd.h"
#include "pack/input_reader.h"
#include "pack/processors.h"
#include "pack/segment_flight.h"
#include "pack/stream_join.h"
#include "pack/temp_file.h"

namespace pack {

namespace {

// The whole program file stays within reach of 32-bit offsets: every data
// offset, and the trailer's end.
const uint64_t archiveLimit = uint64_t(1) << 32;

// The room for packed entries from `at` on, the trailer kept.
uint64_t roomFrom(uint64_t at) {
    return at + trailerSize >= archiveLimit ? 0 : archiveLimit - trailerSize - at;
}

std::string tooLarge(const std::string& what) {
    return what + ": the archive would grow past 4 GiB, beyond the 32-bit offsets it can hold";
}

// Method 2 must beat storing, headers counted: 18 + packed < 8 + size.
bool worthPacking(int level, uint64_t size) {
    return level != storingLevel && size > method2HeaderSize - storedHeaderSize;
}

// A kept entry is copied, never packed.
bool packs(int level, const InputFile& f) {
    return f.kept.size == 0 && worthPacking(level, f.size);
}

// Files are read in segments to pack, or in pieces as large to store or,
// for a kept entry, to copy.
const size_t segmentBytes = size_t(chunksPerSegment) * size_t(chunkOutput);

// No more threads than segments to parse: each holds a parser's memory.
int threadsFor(int asked, int level, const std::vector<InputFile>& files) {
    uint64_t segments = 0;
    for (const InputFile& f : files)
        if (packs(level, f)) segments += (f.size + segmentBytes - 1) / segmentBytes;
    return int(std::clamp<uint64_t>(segments, 1, uint64_t(asked)));
}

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
    // Straight to the file: flush first what may lie there.
    void writeAt(uint64_t pos, const uint8_t* bytes, size_t count) {
        if (!pwriteFull(fd_, bytes, count, pos)) throw Error(systemError(name_));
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

// One writeArchive. The reading side reads the files in order, each once,
// and hands the reads on, a bounded number ahead of the writing side, which
// takes them back in order and writes the entries.
class ArchiveRun {
  public:
    // Into `fd` from its start, or with -1 into a temporary file that takes
    // the archive's name once it is complete.
    ArchiveRun(const std::string& archive, int fd, const Bytes& stub,
               const std::vector<InputFile>& files, const PackOptions& options);
    PackSummary run();

  private:
    // The reading side.
    bool readAhead();
    void readSegment(Piece& it);
    void readPiece(Piece& it);
    void stopReading(size_t file);
    // The writing side.
    void take(Piece& it);
    void beginEntry(const Piece& it);
    void endPacked(size_t file);
    void storeInstead(size_t file);
    void endEntry(size_t file, int method, uint64_t unpacked);
    void changed(const InputFile& f, bool& warned) const;
    void progress(uint64_t inFile) const {
        if (options_.progress) options_.progress(done_ + inFile);
    }

    const std::string& archive_;
    const int fd_;
    const Bytes& stub_;
    const std::vector<InputFile>& files_;
    const PackOptions& options_;
    const int level_;
    const int threads_;
    const size_t dirSize_;

    // Each file is a stream of the flight, by its index.
    std::optional<SegmentFlight> flight_;

    // The reading side's file.
    size_t readFile_ = 0;
    std::unique_ptr<InputReader> reader_;
    bool readPacked_ = false, readWarned_ = false;
    uint64_t readSize_ = 0; // as listed, or less once the file came short
    uint64_t readPos_ = 0;  // the next segment's or piece's start
    uint64_t readEnd_ = 0;  // where the last window ends
    size_t readIndex_ = 0;
    std::vector<uint8_t> carry_; // the last window's end, where the next one begins

    // The writing side's file.
    std::optional<TempFile> temp_;
    std::optional<Output> out_;
    uint64_t entry_ = 0, room_ = 0;
    std::optional<StreamJoin> join_;
    uint64_t stored_ = 0;       // bytes of a stored file written
    std::vector<uint8_t> copy_; // for reading a file again
    std::vector<uint32_t> offsets_;
    uint64_t done_ = 0;
    PackSummary summary_ = {0, 0};
};

ArchiveRun::ArchiveRun(const std::string& archive, int fd, const Bytes& stub,
                       const std::vector<InputFile>& files, const PackOptions& options)
    : archive_(archive), fd_(fd), stub_(stub), files_(files), options_(options),
      level_(options.level),
      threads_(threadsFor(options.threads > 0 ? options.threads : processorsAvailable(),
                          options.level, files)),
      dirSize_(archiveDirectory(files, {}).size()) {}

PackSummary ArchiveRun::run() {
    checkArchiveFits(stub_.size(), files_, level_);

    if (fd_ < 0) temp_.emplace(archive_); // before any thread is started
    const int fd = fd_ >= 0 ? fd_ : temp_->fd();
    flight_.emplace(level_, threads_);
    out_.emplace(fd, archive_);
    out_->write(stub_);
    out_->seek(stub_.size() + dirSize_);
    for (;;) {
        while (readAhead()) {}
        Piece* it = flight_->take();
        if (it == nullptr) break;
        take(*it);
        flight_->release(*it);
    }

    Bytes trailer;
    put32(trailer, uint32_t(stub_.size()));
    out_->write(trailer);
    summary_.archive = out_->position();
    out_->flush();
    Bytes dir = archiveDirectory(files_, offsets_);
    out_->writeAt(stub_.size(), dir.data(), dir.size());
    // A stored file written over a packed attempt may leave bytes behind.
    if (ftruncate(fd, off_t(summary_.archive)) != 0) throw Error(systemError(archive_));
    if (options_.finished) options_.finished(summary_);
    if (temp_ && temp_->otherNames() != 0 && options_.warning) {
        const unsigned n = temp_->otherNames();
        options_.warning(archive_ + ": it had " + std::to_string(n) +
                         (n == 1 ? " other name (a hard link), which keeps"
                                 : " other names (hard links), which keep") +
                         " the old archive");
    }
    if (temp_) temp_->commit();
    return summary_;
}

bool ArchiveRun::readAhead() {
    if (!reader_ && readFile_ == files_.size()) return false;
    Piece* piece = flight_->free();
    if (piece == nullptr) return false;
    Piece& it = *piece;
    if (!reader_) {
        const InputFile& f = files_[readFile_];
        reader_ = std::make_unique<InputReader>(f);
        readPacked_ = packs(level_, f);
        readWarned_ = false;
        readSize_ = inputSize(f);
        readPos_ = readEnd_ = 0;
        readIndex_ = 0;
        carry_.clear();
    }
    it.stream = readFile_;
    it.index = readIndex_++;
    it.packed = readPacked_;
    if (it.packed)
        readSegment(it);
    else
        readPiece(it);
    flight_->send(it);
    if (it.last) {
        if (!reader_->unchanged()) changed(files_[readFile_], readWarned_);
        stopReading(readFile_);
    }
    return true;
}

void ArchiveRun::readSegment(Piece& it) {
    const uint64_t start = readPos_;
    uint64_t end = std::min(readSize_, start + segmentBytes);
    WindowRange w = segmentWindow(start, end, readSize_);
    // The window begins with the end of the one before.
    const size_t keep = size_t(readEnd_ - w.start);
    std::vector<uint8_t>& b = it.job.buffer;
    b.resize(size_t(w.end - w.start));
    std::copy(carry_.end() - std::ptrdiff_t(keep), carry_.end(), b.begin());
    const size_t want = size_t(w.end - readEnd_);
    const size_t got = reader_->read(b.data() + keep, want);
    if (got < want) {
        changed(files_[readFile_], readWarned_);
        readSize_ = readEnd_ + got;
        end = std::min(end, readSize_);
        w = segmentWindow(start, end, readSize_);
        b.resize(size_t(w.end - w.start));
    }
    readEnd_ = w.end;
    const size_t tail = std::min(b.size(), segmentBefore + segmentAfter);
    carry_.assign(b.end() - std::ptrdiff_t(tail), b.end());
    it.job.input = {{b.data(), size_t(w.start), size_t(w.end)},
                    size_t(start),
                    size_t(end),
                    size_t(chunkOutput)};
    it.last = it.job.input.last();
    readPos_ = end;
}

void ArchiveRun::readPiece(Piece& it) {
    const size_t want = size_t(std::min<uint64_t>(segmentBytes, readSize_ - readPos_));
    it.job.buffer.resize(want);
    const size_t got = reader_->read(it.job.buffer.data(), want);
    if (got < want) {
        changed(files_[readFile_], readWarned_);
        readSize_ = readPos_ + got;
    }
    it.storedBytes = got;
    readPos_ += got;
    it.last = readPos_ == readSize_;
}

void ArchiveRun::stopReading(size_t file) {
    if (readFile_ != file || !reader_) return;
    reader_.reset();
    readFile_++;
}

void ArchiveRun::changed(const InputFile& f, bool& warned) const {
    // A kept entry that changed would not match its record: never kept.
    if (!options_.allowChanges || f.kept.size != 0)
        throw Error(f.hostPath + ": changed while it was read");
    if (!warned && options_.warning)
        options_.warning(f.hostPath +
                         ": changed while it was read; the archive keeps the bytes read");
    warned = true;
}

void ArchiveRun::take(Piece& it) {
    if (it.index == 0) beginEntry(it);
    if (!it.packed) {
        out_->write(it.job.buffer.data(), it.storedBytes);
        stored_ += it.storedBytes;
        progress(stored_);
        const InputFile& f = files_[it.stream];
        if (it.last)
            endEntry(it.stream, f.kept.size != 0 ? f.kept.method : format::methodStored, stored_);
        return;
    }
    if (!flight_->join(it, *join_)) return storeInstead(it.stream);
    progress(join_->inputBytes());
    if (it.last) endPacked(it.stream);
}

void ArchiveRun::beginEntry(const Piece& it) {
    const InputFile& f = files_[it.stream];
    entry_ = out_->position();
    room_ = roomFrom(entry_);
    stored_ = 0;
    if (f.kept.size != 0) {
        if (f.kept.size > room_) throw Error(tooLarge(f.hostPath));
        return;
    }
    if (!it.packed) {
        if (storedHeaderSize + f.size > room_) throw Error(tooLarge(f.hostPath));
        out_->write(storedHeader(uint32_t(f.size)));
        return;
    }
    // Beyond the room left the stream stops at once: storing, larger still,
    // then refuses the file before a byte of it is written.
    const uint64_t pays = f.size - (method2HeaderSize - storedHeaderSize) - 1;
    const uint64_t fits = room_ > method2HeaderSize ? room_ - method2HeaderSize : 0;
    out_->seek(entry_ + method2HeaderSize);
    join_.emplace(std::min(pays, fits), [this](const uint8_t* b, size_t n) { out_->write(b, n); });
}

void ArchiveRun::endPacked(size_t file) {
    const EncodedStream s = join_->finish();
    const uint64_t unpacked = join_->inputBytes();
    // Only a file that came short can make a stream that no longer pays.
    if (method2HeaderSize + s.size >= storedHeaderSize + unpacked) return storeInstead(file);
    out_->flush();
    Bytes h = method2Header(
        {uint32_t(unpacked), uint32_t(s.size), s.unpackedCrc, s.packedCrc, uint8_t(s.chunkEnds)});
    out_->writeAt(entry_, h.data(), h.size());
    endEntry(file, format::methodPacked, unpacked);
}

// Stores a file whose packing did not pay, reading it again: the bytes that
// packing read must come back the same.
void ArchiveRun::storeInstead(size_t file) {
    const InputFile& f = files_[file];
    if (storedHeaderSize + f.size > room_) throw Error(tooLarge(f.hostPath));
    stopReading(file);
    const uint64_t checked = join_->inputBytes();
    const uint16_t checkedCrc = join_->inputCrc();
    out_->seek(entry_);
    out_->write(storedHeader(uint32_t(f.size)));
    InputReader again(f);
    copy_.resize(segmentBytes);
    uint64_t n = 0;
    uint16_t crc = 0;
    while (size_t got = again.read(copy_.data(), copy_.size())) {
        if (n < checked)
            crc = crc16(crc, copy_.data(), size_t(std::min<uint64_t>(got, checked - n)));
        out_->write(copy_.data(), got);
        n += got;
        progress(n);
    }
    bool warned = false;
    if (!again.unchanged() || crc != checkedCrc) changed(f, warned);
    stored_ = n;
    endEntry(file, format::methodStored, n);
}

void ArchiveRun::endEntry(size_t file, int method, uint64_t unpacked) {
    const InputFile& f = files_[file];
    if (f.kept.size != 0) unpacked = f.size; // the entry's bytes, whatever they hold
    if (method == format::methodStored && unpacked != f.size) {
        out_->flush();
        Bytes h = storedHeader(uint32_t(unpacked));
        out_->writeAt(entry_, h.data(), h.size());
    }
    const uint64_t entrySize = out_->position() - entry_;
    offsets_.push_back(uint32_t(entry_));
    done_ += f.size;
    summary_.unpacked += unpacked;
    progress(0);
    if (!options_.fileDone) return;
    if (unpacked == f.size) return options_.fileDone(f, method, entrySize);
    InputFile asRead = f; // the size it had as it was read
    asRead.size = unpacked;
    options_.fileDone(asRead, method, entrySize);
}

} // namespace

void checkOffsets(uint64_t stubSize, uint64_t dirSize, const std::vector<uint64_t>& entrySizes,
                  const std::vector<InputFile>& files) {
    uint64_t at = stubSize + dirSize;
    for (size_t i = 0; i < entrySizes.size(); i++) {
        if (at >= archiveLimit) throw Error(tooLarge(files[i].hostPath));
        at += entrySizes[i];
    }
    if (at + trailerSize > archiveLimit)
        throw Error(tooLarge(entrySizes.empty() ? "the stub" : files.back().hostPath));
}

void checkArchiveFits(uint64_t stubSize, const std::vector<InputFile>& files, int level) {
    const uint64_t dirSize = archiveDirectory(files, {}).size();
    if (stubSize + dirSize + trailerSize > archiveLimit) throw Error(tooLarge("the stub"));
    // The least each entry can take: the exact size of those that are stored.
    std::vector<uint64_t> least;
    for (const InputFile& f : files)
        least.push_back(f.kept.size != 0  ? f.kept.size
                        : packs(level, f) ? method2HeaderSize
                                          : storedHeaderSize + f.size);
    checkOffsets(stubSize, dirSize, least, files);
}

PackSummary writeArchive(const std::string& archive, const Bytes& stub,
                         const std::vector<InputFile>& files, const PackOptions& options) {
    return ArchiveRun(archive, -1, stub, files, options).run();
}

PackSummary writeArchiveTo(int fd, const std::string& name, const Bytes& stub,
                           const std::vector<InputFile>& files, const PackOptions& options) {
    return ArchiveRun(name, fd, stub, files, options).run();
}

} // namespace pack
