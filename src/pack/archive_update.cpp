#include "pack/archive_update.h"

#include "format/packed_header.h"
#include "pack/error.h"
#include "pack/storable_names.h"

namespace pack {

std::vector<InputFile> keptFiles(const Archive& archive, const std::vector<bool>& dropped) {
    const std::string damaged = archive.name() + ": damaged: ";
    if (const Problem p = layoutProblem(archive))
        throw Error(damaged + describe(p) + "; nothing written");
    std::vector<InputFile> files;
    for (size_t i = 0; i < archive.files().size(); i++) {
        const ArchivedFile& f = archive.files()[i];
        if (!dropped.empty() && dropped[i]) continue;
        if (!f.headerRead || (f.method != format::methodStored && f.method != format::methodPacked))
            throw Error(damaged + printableName(f.path) + " has no packed header at offset " +
                        std::to_string(f.dataOffset) + "; nothing written");
        // Under its entry's name and its own as they are, whatever they hold:
        // a name with a backslash in it is not moved into a directory. Any
        // write to the archive since it was opened shows in its change time.
        InputFile kept = {archive.name(), f.dirName, f.name, f.unpackedSize, archive.changeTime()};
        kept.kept = {f.dataOffset, f.entrySize, f.method, archive.descriptor()};
        files.push_back(kept);
    }
    return files;
}

Bytes stubOf(const Archive& archive) {
    // The constructor checked that the header lies within the file, which bounds this size.
    Bytes stub(archive.headerOffset());
    std::string why;
    if (!archive.read(0, stub.data(), stub.size(), why)) throw Error(why);
    return stub;
}

std::vector<InputFile> withAdded(const std::vector<InputFile>& kept,
                                 const std::vector<InputFile>& added) {
    std::vector<InputFile> in = added;
    sortStored(in);
    // Merged, so that the kept files stay in their order even where an
    // archive made elsewhere does not follow stored order: each added file
    // goes in front of the first kept one that sorts behind it.
    std::vector<InputFile> files;
    auto next = in.begin();
    for (const InputFile& k : kept) {
        for (; next != in.end() && storedBefore(*next, k); ++next) files.push_back(*next);
        files.push_back(k);
    }
    files.insert(files.end(), next, in.end());
    return files;
}

std::vector<StoredNameProblem> addedFileProblems(const std::vector<InputFile>& files) {
    std::vector<StoredNameProblem> problems;
    for (const StoredNameProblem& p : findStoredNameProblems(files)) {
        const InputFile& f = files[p.file];
        if (f.kept.size == 0) {
            problems.push_back(p);
            continue;
        }
        // A kept file where added ones need a directory: those are at fault.
        const std::string dir = f.dirName + f.name + "\\";
        // The closing backslash keeps whole names apart: below a kept "a\b" lie "a\b\" and
        // "a\b\c\", but not "a\bc\".
        for (size_t i = 0; i < files.size(); i++)
            if (files[i].kept.size == 0 && files[i].dirName.compare(0, dir.size(), dir) == 0)
                problems.push_back({i, files[i].hostPath + ": stored as " + files[i].dirName +
                                           files[i].name + ", below " + f.dirName + f.name +
                                           ", a file of the archive"});
    }
    return problems;
}

} // namespace pack
