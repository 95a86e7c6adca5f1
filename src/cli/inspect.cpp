// korval l and korval t: listing and testing an archive.
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/extraction_problem.h"
#include "cli/json_writer.h"
#include "cli/pipes.h"
#include "cli/report_text.h"
#include "cli/stubs.h"
#include "pack/archive_reader.h"
#include "pack/error.h"
#include "pack/storable_names.h"
#include "unpack/unpack_memory.h"

namespace cli {

namespace {

// Returns the one operand among the words and throws UsageError when there is none or a second
// one. The empty string marks "none yet", so an empty operand counts as not given. A lone "-" is
// an operand here like any path.
std::string onlyArchive(const std::vector<Word>& words, const char* command) {
    std::string archive;
    for (const Word& w : words) {
        // Options are passed over, so they may stand before or after the archive's name.
        if (w.option != nullptr) continue;
        if (!archive.empty()) throw UsageError{command, "give one ARCHIVE"};
        archive = w.text;
    }
    if (archive.empty()) throw UsageError{command, "give an ARCHIVE"};
    return archive;
}

// Asked by the long name, this finds an option typed by its letter as well: given(words,
// "--quiet") is true for -q, since Word::is looks at the option the parser matched and not at what
// was typed.
bool given(const std::vector<Word>& words, const char* option) {
    for (const Word& w : words)
        if (w.is(option)) return true;
    return false;
}

// What the extractor in front of the archive is for: a target's name, or
// "custom" for a program that is none of ours.
const char* targetName(const pack::Target* t) { return t ? t->name : pack::customTarget; }

// `with`: for each file, another that shares its entry, or -1.
void listText(const pack::Archive& archive, const std::vector<long>& with) {
    // Null when no target matches. Both uses of t below must allow for that: targetName turns null
    // into "custom", and the label has its own wording.
    const pack::Target* t = pack::targetOfArchive(archive);
    std::printf("%s: target %s (%s), extractor %s bytes\n",
                pack::printableName(archive.name()).c_str(), targetName(t),
                t ? t->label : "none of korval's extractors",
                grouped(archive.headerOffset()).c_str());
    std::printf("%12s %12s  %6s  %-6s  %s\n", "Packed", "Unpacked", "Ratio", "Method", "Name");
    uint64_t packed = 0, unpacked = 0;
    for (size_t i = 0; i < archive.files().size(); i++) {
        const pack::ArchivedFile& f = archive.files()[i];
        // The list holds an index into files() for each file, with -1 for no overlap, so the sign
        // has to be tested before the cast to size_t. With with[2] == 0 the third line ends in "
        // (overlaps " and the first file's path.
        std::string shared =
            with[i] < 0
                ? ""
                : " (overlaps " + pack::printableName(archive.files()[size_t(with[i])].path) + ")";
        std::printf("%12s %12s  %6s  %-6s  %s%s\n", grouped(f.dataSize()).c_str(),
                    grouped(f.unpackedSize).c_str(), percent(f.dataSize(), f.unpackedSize).c_str(),
                    methodName(f.method), pack::printableName(f.path).c_str(), shared.c_str());
        // Each file counts in full even where it shares bytes with another: two files over the
        // same 1,000 bytes add 2,000 to the total. The packed total can therefore exceed what the
        // archive really holds.
        packed += f.dataSize();
        unpacked += f.unpackedSize;
    }
    size_t n = archive.files().size();
    std::printf("%12s %12s  %6s          %s\n", grouped(packed).c_str(), grouped(unpacked).c_str(),
                percent(packed, unpacked).c_str(), counted(n, "file", "files").c_str());
}

// One object for the archive: its files in stored order, then the totals.
// A file whose packed header cannot be read has null for what it would say;
// a stored file has no CRCs.
void listJson(const pack::Archive& archive, const std::vector<long>& with) {
    JsonWriter json;
    // Writes the key in either case, with null for a value that is not known, so that every file's
    // object has the same keys and a script need not test whether one is there.
    auto number = [&](const char* key, bool known, uint64_t n) {
        json.key(key);
        if (known)
            json.num(double(n));
        else
            json.raw("null");
    };
    json.open('{').key("archive").str(archive.name());
    json.key("target").str(targetName(pack::targetOfArchive(archive)));
    json.key("extractorSize").num(archive.headerOffset()).key("files").open('[');
    uint64_t packed = 0, unpacked = 0;
    for (size_t i = 0; i < archive.files().size(); i++) {
        const pack::ArchivedFile& f = archive.files()[i];
        // CRCs are shown only for a file whose header was read and whose method is the packed one;
        // for others both keys get null, not a number that would look like a real CRC.
        const bool crcs = f.headerRead && f.method == format::methodPacked;
        json.open('{').key("path").str(f.path).key("method");
        if (f.headerRead)
            json.str(methodName(f.method));
        else
            json.raw("null");
        number("packedSize", f.headerRead, f.dataSize());
        number("unpackedSize", f.headerRead, f.unpackedSize);
        number("packedCrc", crcs, f.packedCrc);
        number("unpackedCrc", crcs, f.unpackedCrc);
        // The offset is written even when the packed header could not be read, unlike the sizes
        // above.
        json.key("dataOffset").num(f.dataOffset).key("overlaps");
        if (with[i] < 0)
            json.raw("null");
        else
            json.str(archive.files()[size_t(with[i])].path);
        json.close('}');
        packed += f.dataSize();
        unpacked += f.unpackedSize;
    }
    json.close(']').key("totals").open('{').key("files").num(double(archive.files().size()));
    json.key("packedSize").num(double(packed)).key("unpackedSize").num(double(unpacked));
    // The two calls of close end "totals" and then the outer object. The pointer from done() is
    // valid only until the next done(), so it is printed at once.
    std::printf("%s\n", json.close('}').close('}').done());
}

int list(const std::vector<Word>& words) {
    // The source is declared before the archive and so is destroyed after it. Keep that order, as
    // the archive is opened from the source's path.
    ArchiveSource source(onlyArchive(words, "l"));
    pack::Archive archive(source.path(), source.name());
    // Shown as the extractor would take it, every record written in full,
    // whatever bytes they share; that the archive is damaged is said too.
    const std::vector<long> with = pack::overlappingFiles(archive);
    if (given(words, "--json"))
        listJson(archive, with);
    else
        listText(archive, with);
    // An empty text means that no problem was found. The check comes after the listing, so a
    // damaged archive is still shown before the exit status turns to 1.
    std::string layout = describe(pack::layoutProblem(archive));
    if (layout.empty()) return 0;
    // Standard output may be buffered; without this flush the complaint could appear ahead of the
    // listing when both go to the same place.
    std::fflush(stdout);
    complain(archive.name() + ": damaged: " + layout + "; korval t and x refuse it");
    return 1;
}

// Goes on after a failure, so that one run reports everything that is wrong. The directory's CRC,
// the layout and each file add at most one to the count: a wrong CRC and two bad files make 3
// failed tests.
int test(const std::vector<Word>& words) {
    ArchiveSource source(onlyArchive(words, "t"));
    const bool quiet = given(words, "--quiet"), verbose = given(words, "--verbose");
    // The printable form is made once, for the messages below; the archive itself gets the
    // source's name unchanged.
    const std::string name = pack::printableName(source.name());
    pack::Archive archive(source.path(), source.name());
    // One set of buffers serves every file in turn, which spares an allocation for each.
    auto buffers = std::make_unique<unpack::UnpackBuffers>();
    size_t failed = 0;
    if (!archive.dirCrcRight()) {
        complain(name + ": the directory's CRC is wrong");
        failed++;
    }
    std::string layout = describe(pack::layoutProblem(archive));
    if (!layout.empty()) {
        complain(name + ": damaged: " + layout);
        failed++;
    }
    for (const pack::ArchivedFile& f : archive.files()) {
        std::string why = describe(pack::fileProblem(archive, f, *buffers));
        // The path is checked only when the data passed, so a file has one cause at most, and a
        // fault in its data hides one in its path.
        if (why.empty()) why = describe(extractionProblem(f.dirName, f.name));
        std::string path = pack::printableName(f.path);
        // With --verbose a failed file is told in its own line on standard output and not
        // complained of again. Without it, good files are passed over silently.
        if (verbose)
            std::printf("%-6s %s%s%s\n", why.empty() ? "OK" : "FAILED", path.c_str(),
                        why.empty() ? "" : ": ", why.c_str());
        else if (!why.empty())
            complain(name + ": " + path + ": " + why);
        // Adds 1 for a file with a cause and 0 for one without.
        failed += !why.empty();
    }
    // Puts the verbose lines out before the closing complaint, which takes another way out.
    std::fflush(stdout);
    size_t n = archive.files().size();
    if (failed != 0) {
        complain(name + ": " + counted(failed, "test", "tests") + " failed");
        return 1;
    }
    // --quiet drops just this line; complaints are printed regardless. An archive without files
    // gets here too if its directory and layout pass.
    if (!quiet) std::printf("%s: %s OK\n", name.c_str(), counted(n, "file", "files").c_str());
    return 0;
}

} // namespace

// The name "l" is also what list() hands to onlyArchive for its usage errors. Change both
// together, or main's hint "Try 'korval help l'" would name a command that does not exist.
const Command listCommand = {
    "l",
    "ARCHIVE",
    "list the files of ARCHIVE",
    "Names the target of ARCHIVE's extractor (custom for a program that is none\n"
    "of korval's) and its size, then lists every file in stored order: the size\n"
    "of its data in the archive, its unpacked size, the Ratio of the two (packed /\n"
    "unpacked: 25.0% for a file packed to a quarter of its size, not the saving),\n"
    "its method (packed or stored) and its stored path, marked when its data\n"
    "overlaps another's (the archive is then damaged: exit status 1); then the\n"
    "totals. ARCHIVE - reads standard input. With --json, one JSON object:\n"
    "\"target\", \"extractorSize\", \"files\", each with its path, method,\n"
    "packedSize, unpackedSize, packedCrc and unpackedCrc (null when stored),\n"
    "dataOffset and overlaps (the path of the file it overlaps, or null), and\n"
    "\"totals\"; bytes of a path above 0x7E as \\u0080 to \\u00ff.\n",
    {{0, "json", nullptr, "list as one JSON object, for scripts"}},
    list,
};

// As with "l", the name must agree with the one test() gives onlyArchive. The function asks for
// its options by their long names, so a letter here can change without touching it, while a name
// cannot.
const Command testCommand = {
    "t",
    "ARCHIVE",
    "test every file of ARCHIVE",
    "Tests ARCHIVE: its directory's CRC, and every file, decoded in memory, against\n"
    "both of its CRCs and its size, and its stored path against what the extractor\n"
    "writes (a path it refuses, such as one with a \"..\" level, fails). Each\n"
    "failure is reported; the exit status is 1 when there is any. ARCHIVE - reads\n"
    "standard input.\n",
    {
        {'v', "verbose", nullptr, "one line per file: OK, or FAILED and what failed"},
        {'q', "quiet", nullptr, "print nothing but failures"},
    },
    test,
};

} // namespace cli
