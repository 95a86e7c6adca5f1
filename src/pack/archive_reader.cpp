/*
 * Opens an archive, checks its directory and lists its files from their packed headers, then
 * decodes single files and finds entries whose bytes collide. The constructor fills files_ once,
 * and the later functions work from that list. File data comes through Archive::read, whose
 * read-ahead buffer serves small reads close together. FileDecoder hands the stream decoder two
 * callbacks, readStream and writeStream, which share its source_ as their context. A broken
 * directory or a failed read throws Error, while bad contents of one file become a Problem, so a
 * caller can go on to the next file.
 */
#include "pack/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "format/big_endian.h"
#include "format/buffer_policy.h"
#include "format/directory.h"
#include "format/signature.h"
#include "pack/crc.h"
#include "pack/error.h"
#include "pack/input_files.h"
#include "pack/storable_names.h"

namespace pack {

Archive::Archive(const std::string& path, const std::string& name)
    : path_(path), name_(name.empty() ? path : name), directory_(format::bufferSize, 0) {
    // Not blocking on a FIFO, which is then refused as no file.
    fd_ = openFd(path, O_RDONLY | O_NONBLOCK);
    if (!fd_.isOpen()) throw Error(systemError(name_));
    struct stat st;
    if (fstat(fd_.get(), &st) != 0) throw Error(systemError(name_));
    // Must be set before the first read below, because read() bounds its read-ahead by size_.
    size_ = uint64_t(st.st_size);
    changeTime_ = changeTimeOf(st);
    std::string why;
    // Failure leaves by the exception, so findArchiveHeader only ever sees true from this
    // callback.
    auto readOrThrow = [&](uint64_t offset, uint8_t* to, size_t count) {
        if (!read(offset, to, count, why)) throw Error(why);
        return true;
    };
    const std::string notArchive = name_ + ": not an archive";
    if (!S_ISREG(st.st_mode)) throw Error(notArchive + " (not a file)");
    uint8_t* h = directory_.data();
    switch (format::findArchiveHeader(size_, readOrThrow, headerOffset_, h)) {
    case format::ArchiveEnd::found: break;
    case format::ArchiveEnd::tooShort: throw Error(notArchive + " (too short)");
    case format::ArchiveEnd::noHeader:
        throw Error(notArchive + " (no archive header where the trailer points)");
    }
    dirSize_ = format::read16(h, format::dirSizeAt);
    // The lower bound keeps the subtractions below from wrapping round to a huge count. The sum is
    // made in 64 bits, since headerOffset_ may be close to the 32-bit limit.
    if (dirSize_ < archiveHeaderSize || headerOffset_ + uint64_t(dirSize_) > size_)
        throw Error(name_ + ": the directory reaches past the end of the file");
    readOrThrow(headerOffset_ + archiveHeaderSize, h + archiveHeaderSize,
                dirSize_ - archiveHeaderSize);
    // A wrong CRC is only recorded here, for dirCrcRight(), and does not refuse the archive. It
    // covers the directory without the archive header.
    dirCrcRight_ = crc16(0, h + archiveHeaderSize, dirSize_ - archiveHeaderSize) ==
                   format::read16(h, format::dirCrcAt);

    // The extractor's own check and walk, over the directory in a buffer of its size.
    DirectoryView dir = {h};
    // Must come before the walk, whose outer loop ends only when an entry offset equals dirSize_
    // exactly.
    if (!format::directoryIsWellFormed(dir, dirSize_))
        throw Error(name_ + ": the directory is damaged");
    for (uint16_t entry = format::firstEntry; entry != dirSize_;
         entry = format::nextEntry(dir, entry)) {
        std::string dirName = reinterpret_cast<const char*>(h + format::entryName(entry));
        for (uint16_t at = format::firstRecord(dir, entry); !format::recordsOver(dir, at);) {
            format::FileRecord record = format::readRecord(dir, at);
            at = record.next;
            ArchivedFile f = {};
            f.dirName = dirName;
            f.name = reinterpret_cast<const char*>(h + record.fileName);
            f.path = f.dirName + f.name;
            f.dataOffset = record.dataOffset;
            f.dirNameAt = format::entryName(entry);
            f.nameAt = record.fileName;
            uint8_t p[method2HeaderSize] = {};
            // Bytes from the packed header to the end of the file, 0 when the offset lies at or
            // past the end. With headers of 8 and 18 bytes, a room of 12 reads 12 bytes: enough
            // for the method and unpacked size, but a method 2 file then keeps headerRead false.
            uint64_t room = size_ > f.dataOffset ? size_ - f.dataOffset : 0;
            if (room >= storedHeaderSize)
                readOrThrow(f.dataOffset, p, std::min<uint64_t>(room, method2HeaderSize));
            if (room >= storedHeaderSize && format::hasSignature(p)) {
                f.method = p[format::methodAt];
                f.unpackedSize = format::read32(p, format::unpackedSizeAt);
                if (f.method == format::methodPacked && room >= method2HeaderSize) {
                    f.headerRead = true;
                    f.packedSize = format::read32(p, format::packedSizeAt);
                    f.unpackedCrc = format::read16(p, format::unpackedCrcAt);
                    f.packedCrc = format::read16(p, format::packedCrcAt);
                    f.chunkCount = p[format::chunkCountAt];
                } else if (f.method != format::methodPacked) {
                    // Any other method counts as read, even an unknown one; FileDecoder is what
                    // refuses those.
                    f.headerRead = true;
                }
                if (f.headerRead)
                    f.entrySize = format::headerSizeOf(uint8_t(f.method)) + f.dataSize();
            }
            // Added even when its header was not read, so that files_ has one element for each
            // directory record, in directory order.
            files_.push_back(f);
        }
    }
}

namespace {

// A read that begins within `closeGap` of the last one's end reads
// `readAhead` bytes at once; others read what they ask for, so that the
// headers of large files, far apart, cost no more than before.
constexpr uint64_t closeGap = 64 << 10;
constexpr size_t readAhead = 1 << 20;

} // namespace

// Tries the bytes already read ahead, then a new read-ahead, then a plain read. Although const, it
// changes ahead_, aheadAt_ and lastEnd_, so calls on one Archive must not run at the same time.
bool Archive::read(uint64_t offset, uint8_t* to, size_t count, std::string& why) const {
    // After a read that ended at 1018, one at 5000 is close (gap 3982), and one at 900 is not.
    // Testing the order first keeps the unsigned difference from wrapping.
    bool close = offset >= lastEnd_ && offset - lastEnd_ <= closeGap;
    lastEnd_ = offset + count;
    if (offset >= aheadAt_ && offset + count <= aheadAt_ + ahead_.size()) {
        std::copy_n(ahead_.data() + (offset - aheadAt_), count, to);
        return true;
    }
    if (close && count < readAhead && offset < size_) {
        ahead_.resize(size_t(std::min<uint64_t>(readAhead, size_ - offset)));
        aheadAt_ = offset;
        std::string ignored;
        // Near the end of the file the buffer can be shorter than `count`; then the plain read
        // below reports the failure.
        if (count <= ahead_.size() && readFile(offset, ahead_.data(), ahead_.size(), ignored)) {
            std::copy_n(ahead_.data(), count, to);
            return true;
        }
        // The file shrank or failed: the read on its own tells how.
        ahead_.clear();
    }
    return readFile(offset, to, count, why);
}

bool Archive::readFile(uint64_t offset, uint8_t* to, size_t count, std::string& why) const {
    const ssize_t n = preadFull(fd_.get(), to, count, offset);
    if (n >= 0 && size_t(n) == count) return true;
    why = n >= 0 ? name_ + ": shrank while it was read" : systemError(name_);
    return false;
}

namespace {

// The position moves only after a full read. On failure the reason stays in the Source, where
// step() finds it to throw.
bool readStream(void* context, uint8_t* to, uint16_t count) {
    FileDecoder::Source& s = *static_cast<FileDecoder::Source*>(context);
    if (!s.archive->read(s.at, to, count, s.why)) return false;
    s.at += count;
    return true;
}

// Without a sink the bytes are dropped but decoding goes on, so that a plain test still gets its
// CRCs and sizes.
bool writeStream(void* context, const uint8_t* from, uint16_t count) {
    const FileSink& sink = *static_cast<FileDecoder::Source*>(context)->sink;
    if (sink) sink(from, count);
    return true;
}

} // namespace

// source_ points to sink_, and io_ to source_, so a decoder must stay where it was built, neither
// copied nor moved. `archive`, `f` and `buffers` are held by address and must outlive it. A file
// refused here starts out ended, with its problem set.
FileDecoder::FileDecoder(const Archive& archive, const ArchivedFile& f,
                         unpack::UnpackBuffers& buffers, FileSink sink)
    : f_(f), buffers_(buffers),
      sink_(std::move(sink)), source_{&archive, 0, &sink_, ""}, io_{&source_, readStream,
                                                                    writeStream} {
    if (!f.headerRead || (f.method != format::methodStored && f.method != format::methodPacked)) {
        problem_ = {ProblemCode::noPackedHeader, f.dataOffset};
        ended_ = true;
    } else if (f.dataOffset + f.entrySize > archive.size()) {
        problem_ = ProblemCode::dataBeyondArchive;
        ended_ = true;
    } else if (f.method == format::methodStored) {
        source_.at = f.dataOffset + storedHeaderSize;
        // Nothing to check without a sink to fill.
        left_ = sink_ ? f.unpackedSize : 0;
    } else {
        source_.at = f.dataOffset + method2HeaderSize;
        decoder_.emplace(io_, f.packedSize, buffers);
    }
}

bool FileDecoder::step(uint64_t atLeast) {
    if (ended_) return false;
    // A stored file: left_ is nonzero only when there is a sink, so sink_ can be called unchecked.
    // Whole pieces are handed on, so a step may pass `atLeast` by less than one piece.
    if (!decoder_) {
        // Handed on in the extractor's pieces.
        for (uint64_t done = 0; left_ != 0 && done < atLeast;) {
            size_t n = size_t(std::min<uint64_t>(left_, format::inputBufferUsed));
            if (!source_.archive->read(source_.at, buffers_.input, n, source_.why))
                throw Error(source_.why);
            sink_(buffers_.input, n);
            source_.at += n;
            left_ -= n;
            done += n;
        }
        ended_ = left_ == 0;
        return !ended_;
    }
    if (decoder_->step(atLeast)) return true;
    ended_ = true;
    const unpack::StreamResult& d = decoder_->result();
    // A failed read says nothing about the file's contents, so it is thrown instead of becoming a
    // problem.
    if (d.end == unpack::stopRead) throw Error(source_.why);
    // The first check that fails gives the verdict; the figures below count only for a stream that
    // decoded to its end. If all pass, problem_ stays as none.
    if (d.end != unpack::goOn)
        problem_ = ProblemCode::streamDamaged;
    else if (d.largestChunkInput > format::refillMark ||
             d.largestChunkOutput > format::maxChunkOutput)
        problem_ = ProblemCode::chunkTooLarge;
    // The packed CRC is the one the extractor compares first.
    else if (d.packedCrc != f_.packedCrc)
        problem_ = ProblemCode::packedCrcWrong;
    else if (d.unpackedCrc != f_.unpackedCrc)
        problem_ = ProblemCode::unpackedCrcWrong;
    else if (d.unread != 0)
        problem_ = {ProblemCode::streamEndsEarly, d.unread};
    else if (d.produced != f_.unpackedSize)
        problem_ = {ProblemCode::decodedSizeWrong, d.produced, f_.unpackedSize};
    return false;
}

// For a stored file without a sink no data is read: only its header and its extent within the
// archive are tested.
Problem fileProblem(const Archive& archive, const ArchivedFile& f, unpack::UnpackBuffers& buffers,
                    const FileSink& sink) {
    FileDecoder d(archive, f, buffers, sink);
    while (d.step(unpack::StreamDecoder::toTheEnd)) {}
    return d.problem();
}

std::vector<long> overlappingFiles(const Archive& archive) {
    const std::vector<ArchivedFile>& files = archive.files();
    // Entries whose headers say how long they are, by where they begin.
    std::vector<size_t> order;
    for (size_t i = 0; i < files.size(); i++)
        if (files[i].headerRead) order.push_back(i);
    // Stable, so that entries at the same offset stay in directory order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return files[a].dataOffset < files[b].dataOffset; });
    // Each entry against the one that reaches furthest of those before it,
    // which it overlaps whenever it overlaps any of them.
    std::vector<long> with(files.size(), -1);
    // With entries at 100-200, 120-130 and 150-160, the third misses its neighbour, but compared
    // with the first, still the furthest, its overlap is found. With fewer than two entries the
    // loop does not run.
    for (size_t k = 1, furthest = order.empty() ? 0 : order[0]; k < order.size(); k++) {
        const ArchivedFile& f = files[order[k]];
        const ArchivedFile& g = files[furthest];
        // Ends are exclusive: an entry that begins exactly where another ends does not overlap it.
        if (f.dataOffset < g.dataOffset + g.entrySize) {
            with[order[k]] = long(furthest);
            // The earlier entry keeps the first partner found for it.
            if (with[furthest] < 0) with[furthest] = long(order[k]);
        }
        if (f.dataOffset + f.entrySize > g.dataOffset + g.entrySize) furthest = order[k];
    }
    return with;
}

Problem layoutProblem(const Archive& archive) {
    const uint64_t dataStart = uint64_t(archive.headerOffset()) + archive.dirSize();
    const uint64_t dataEnd = archive.size() - trailerSize;
    const std::vector<ArchivedFile>& files = archive.files();
    auto between = [](ProblemCode code, const std::string& name, const std::string& other) {
        Problem p(code);
        p.name[0] = name;
        p.name[1] = other;
        return p;
    };
    // Files without a readable header are passed over, as their length is unknown.
    for (const ArchivedFile& f : files)
        if (f.headerRead && (f.dataOffset < dataStart || f.dataOffset + f.entrySize > dataEnd))
            return between(ProblemCode::entryOutsideData, f.path, "");
    // The first pair, in the order of entries.
    std::vector<long> with = overlappingFiles(archive);
    // files.size() stands for none found yet. The choice goes by dataOffset, not index: of
    // overlapping files at 500 and 300, the one at 300 is named first. On equal offsets the lower
    // index stays.
    size_t first = files.size();
    for (size_t i = 0; i < files.size(); i++)
        if (with[i] >= 0 &&
            (first == files.size() || files[i].dataOffset < files[first].dataOffset))
            first = i;
    if (first == files.size()) return {};
    return between(ProblemCode::entriesOverlap, files[first].path, files[size_t(with[first])].path);
}

} // namespace pack
