#include "support/extractor_cases.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "front/console.h"
#include "support/run_process.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/test_stream.h"

namespace extractorcases {

using namespace testarchive;
namespace fs = std::filesystem;
// Deterministic contents: prose (matches of every length and distance), and
// random bytes that no match shortens.
using testdata::prose;
using testdata::randomBytes;

namespace {

Bytes withUnpackedCrcWrong(const Bytes& data) {
    Method2 m;
    m.data = data;
    m.stream = teststream::encode(data);
    m.unpackedCrc = crc16(data) ^ 1;
    return method2(m);
}
Bytes withPackedCrcWrong(const Bytes& data) {
    Method2 m;
    m.data = data;
    m.stream = teststream::encode(data);
    m.packedCrc = crc16(m.stream) ^ 0x100;
    return method2(m);
}

// The example run: a root entry without files, DOCS\ with a file whose
// unpackedCrc is wrong and a good one.
std::vector<Entry> example() {
    return {
        {"", {}},
        {"DOCS\\",
         {{"A.TXT", withUnpackedCrcWrong(text("A.TXT holds bytes its CRC does not describe.\n"))},
          {"README.TXT", packed(text("Read me, read me, read me: the README.\n"))}}}};
}

std::vector<Entry> tree() {
    return {{"", {{"X.TXT", stored(text("x\r\n"))}, {"Y.DOC", packed(prose(900, 1))}}},
            {"DOCS\\", {{"A.TXT", packed(prose(3000, 2))}, {"B.DOC", stored(text("b.doc\r\n"))}}},
            {"DOCS\\OLD\\", {{"C.TXT", packed(prose(200, 3))}}}};
}

// Method 2 across many refills and flushes, stored files across many reads,
// and literal runs from noise.
std::vector<Entry> big() {
    return {{"", {{"WORDS.TXT", packed(prose(420 * 1024, 4))}}},
            {"BIN\\",
             {{"STORED.BIN", stored(randomBytes(200 * 1024, 5))},
              {"NOISE.BIN", [] {
                   Method2 m;
                   m.data = randomBytes(100 * 1024, 6);
                   m.stream = teststream::encodeLiterals(m.data);
                   return method2(m);
               }()}}}};
}

std::vector<Entry> crcFaults() {
    Bytes notPacked = stored(text("not packed"));
    notPacked[2] = 'Z';
    return {{"",
             {{"UNPACKED.BAD", withUnpackedCrcWrong(prose(5000, 7))},
              {"PACKED.BAD", withPackedCrcWrong(prose(5000, 8))},
              {"NOTPACK.BAD", notPacked},
              {"GOOD.TXT", stored(text("good\r\n"))}}}};
}

// The last file claims more bytes than the archive holds.
std::vector<Entry> cutShort() {
    Bytes last = stored(prose(3000, 9));
    last[7] = 0xFF; // the size's low byte: 3,071 bytes, while only 3,000 and the trailer follow
    last[6] = 0x0B;
    return {{"", {{"FIRST.TXT", stored(text("first\r\n"))}, {"LAST.TXT", last}}}};
}

std::vector<Entry> withOwnName(const std::string& own) {
    return {{"", {{"KEEP.TXT", stored(text("kept\r\n"))}, {own, stored(text("not me"))}}}};
}

// Stored names that would lead out of the destination, each beside a good file.
std::vector<Entry> unsafeNames() {
    return {{"",
             {{"..|ROOT.TXT", stored(text("up"))},
              {"C:DRIVE.TXT", stored(text("drive"))},
              {"GOOD.TXT", stored(text("good"))}}},
            {"..\\", {{"UP.TXT", stored(text("up"))}}},
            {"SUB\\..\\", {{"BACK.TXT", stored(text("back"))}}},
            {"\\", {{"ABS.TXT", stored(text("absolute"))}}}};
}

} // namespace

const std::vector<std::string> deviceNames = {"NUL",     "CON",     "PRN", "LPT1",
                                              "CON.TXT", "NUL.TXT", "AUX", "COM1"};

namespace {

std::vector<Entry> devices() {
    std::vector<File> files;
    for (const auto& d : deviceNames) files.push_back({d, stored(text("to " + d + "\r\n"))});
    files.push_back({"GOOD.TXT", stored(text("good\r\n"))});
    return {{"", files},
            {"SUB\\", {{"CON", stored(text("screen"))}, {"OK.TXT", stored(text("ok"))}}}};
}

std::vector<Entry> manyFiles() { return {{"MANY\\", numberedFiles(260)}}; }

// Streams for the DOS build's own decoder, all files of DEC\: every code at
// every bit position of a control byte, chunk ends at the window's end, CRC
// pieces of every parity, and damaged streams cut or changed anywhere, some
// of them after the window was flushed, so that where decoding stopped shows
// in the file.
struct Script {
    teststream::Writer w;
    Bytes out;
    uint32_t x;
    explicit Script(uint32_t seed) : x(seed) {}
    uint8_t next() {
        x = x * 1664525 + 1013904223;
        return uint8_t(x >> 24);
    }
    void literal() {
        uint8_t b = next();
        w.literal(b);
        out.push_back(b);
    }
    void run(int n) {
        Bytes b(n);
        for (auto& c : b) c = next();
        w.literalRun(b.data(), n);
        out.insert(out.end(), b.begin(), b.end());
    }
    void match(int len, int dist) {
        w.match(len, dist);
        for (int i = 0; i < len; i++) out.push_back(out[out.size() - dist]);
    }
    // Exactly n bytes, mostly matches of any length.
    void fill(int n) {
        while (n > 0) {
            int len = std::min(n, 2 + next() % 262);
            if (len < 2 || out.size() < 256) {
                literal();
                n--;
            } else {
                match(len, 1 + next() % 256);
                n -= len;
            }
        }
    }
    Bytes entry(const Bytes& stream) const {
        Method2 m;
        m.stream = stream;
        m.data = out;
        return method2(m);
    }
    Bytes entry() const { return entry(w.bytes()); }
};

Script everyCode(int shift) {
    Script s(1000 + shift);
    for (int i = 0; i < 57; i++) s.run(72); // 4,104 bytes to copy from
    for (int i = 0; i < shift; i++) s.literal();
    for (int h = 0; h < 16; h++)
        for (int len : {2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 263}) {
            if (len == 2 && h > 0) continue;
            s.match(len, h * 256 + 1 + (len * 37 + h) % 256);
            s.literal();
        }
    for (int v = 0; v < 16; v++) {
        s.run((v + 3) * 4);
        for (int i = 0; i < v % 3; i++) s.literal();
        s.w.chunkEnd(true);
    }
    s.match(263, 1);
    s.w.chunkEnd(false);
    return s;
}

// Chunks of these sizes; the fourth starts at 49,151 and ends at the
// window's last byte. A size one above 16,384 is damaged.
Script chunks(std::initializer_list<int> sizes, uint32_t seed) {
    Script s(seed);
    int left = int(sizes.size());
    for (int n : sizes) {
        s.fill(n);
        s.w.chunkEnd(--left > 0);
    }
    return s;
}

// A short stream of every kind of code, to be cut at each of its last bytes.
Script shortStream() {
    Script s(77);
    for (int i = 0; i < 4; i++) s.run(72);
    s.literal(), s.match(2, 5), s.match(3, 260), s.match(7, 280), s.match(100, 2), s.run(12);
    s.w.chunkEnd(true);
    s.literal(), s.match(3, 1);
    s.w.chunkEnd(false);
    return s;
}

std::vector<Entry> decoderStreams() {
    std::vector<File> files;
    auto add = [&](const std::string& name, const Bytes& entry) {
        files.push_back({name + ".BIN", entry});
    };
    for (int shift = 0; shift < 8; shift++)
        add("CODE" + std::to_string(shift), everyCode(shift).entry());
    add("EDGE", chunks({16384, 16384, 16383, 16384, 16384, 777}, 1).entry());
    add("EDGEOVER", chunks({16384, 16384, 16383, 16384, 16384, 16385, 50}, 2).entry());
    add("OVER", chunks({16385}, 3).entry());
    for (int n = 0; n < 10; n++) {
        Script s(n);
        for (int i = 0; i < n; i++) s.literal();
        s.w.chunkEnd(false);
        add("TINY" + std::to_string(n), s.entry());
    }
    Bytes noisy = randomBytes(70001, 14), words = prose(150001, 15);
    add("ODDNOISE", method2({teststream::encodeLiterals(noisy, 1001), noisy}));
    add("ODDWORDS", method2({teststream::encode(words, 777), words}));

    Script small = shortStream();
    const Bytes& stream = small.w.bytes();
    add("CUT0", small.entry({}));
    for (size_t n = stream.size() - 48; n < stream.size(); n++)
        add("CUT" + std::to_string(n), small.entry(cut(stream, n)));
    for (int at : {1, 2, 255, 256, 4095}) {
        for (int reach : {0, 1}) {
            Script s(at);
            for (int i = 0; i < at; i++) s.literal();
            s.w.match(3, at + reach); // reach 1: one byte before the first
            s.w.chunkEnd(false);
            add("F" + std::to_string(at) + "_" + std::to_string(reach), method2({s.w.bytes(), {}}));
        }
    }
    // Zeros are literals without end: only the chunk's output limit stops
    // them, also where the input buffer holds nothing else.
    add("ZEROFILL", stored(Bytes(61440, 0)));
    add("ZEROS", method2({Bytes(300, 0x00), {}}));
    {
        // The bit after the last chunk end needs a control byte beyond the
        // input, where the buffer holds zeros: the stream is cut, not ended.
        Script s(8);
        s.literal(), s.literal(); // with the chunk end's four bits, the first control byte's six
        s.w.chunkEnd(false);
        add("ENDPAST", s.entry(cut(s.w.bytes(), s.w.bytes().size() - 1)));
    }
    add("ONES", method2({Bytes(300, 0xFF), {}}));
    for (int k = 1; k <= 20; k++)
        add("RANDOM" + std::to_string(k), method2({randomBytes(k * 7, k), {}}));

    Bytes base = teststream::encode(prose(5000, 16), 1000);
    uint32_t x = 99;
    for (int k = 0; k < 100; k++) {
        Bytes m = base;
        for (int i = 0; i <= k % 3; i++) {
            x = x * 1103515245 + 12345;
            m[(x >> 8) % m.size()] = uint8_t(x >> 24);
        }
        if (k % 4 == 3) m.resize((x >> 4) % m.size());
        add("MUT" + std::to_string(k), method2({m, {}}));
    }
    // Damage far into a stream that flushes: what was written before it stays.
    Bytes longText = prose(300000, 17), longStream = teststream::encode(longText);
    for (int tenth : {5, 7, 9}) {
        Bytes m = longStream;
        m[m.size() * tenth / 10] ^= 0x5A;
        add("LATE" + std::to_string(tenth), method2({m, longText}));
        add("LATECUT" + std::to_string(tenth),
            method2({cut(longStream, longStream.size() * tenth / 10), longText}));
    }
    return {{"DEC\\", files}};
}

} // namespace

const std::vector<ExtractorCase>& allCases() {
    static const std::vector<ExtractorCase> cases = {
        {"EXAMPLE", example, "games"},
        {"NAMES", example, "games -n"},
        {"ONELINE", example, "games -l"},
        {"SILENT", example, "games -s"},
        {"STOP", example, "games -e"},
        {"PACKED", example, "games -c"},
        {"UPPER", example, "Games\\Sub -n -l"},
        {"SLASHES", example, "new/deeper\\dest"},
        {"NODEST", example, ""},
        {"ONESPEC", example, "out docs\\readme.*"},
        {"ROOTTXT", tree, "out *.txt"},
        {"RECURSE", tree, "out *.txt -r"},
        {"DIRPART", tree, "out docs\\ -n"},
        {"SPECS", tree, "out docs\\*.doc y.* docs\\old\\?.txt"},
        {"DEEPR", tree, "out docs\\*.* -r -l"},
        {"BIG", big, "out"},
        {"BIGCOPY", big, "out -c"},
        {"CRC", crcFaults, "out"},
        {"CRCSTOP", crcFaults, "out -e"},
        {"CUT", cutShort, "out"},
        {.name = "BLOCKED", .archive = example, .args = "out", .blockingFile = "OUT"},
        {"OWN", [] { return withOwnName("SFX.EXE"); }, "."},
        {"OWNALIAS", [] { return withOwnName("SFX.EXE"); }, "..\\OWNALIAS"},
        {"UNSAFE", unsafeNames, "out\\in"},
        {"MANY", manyFiles, "out -s"},
        {"DECODE", decoderStreams, "out"},
        {.name = "BARE", .args = "out", .reference = bareExtractor},
        {.name = "DOS2",
         .archive = example,
         .args = "out",
         .version = "2 11",
         .molv = tree,
         .reference = molvBeside},
        {.name = "DOS2OWN",
         .archive = example,
         .args = ".",
         .version = "2 11",
         .molv = [] { return withOwnName("MOLV.EXE"); },
         .reference = molvBeside},
        {.name = "DOS2NONE",
         .archive = example,
         .args = "out",
         .version = "2 11",
         .reference = bareExtractor},
        {.name = "MEMORY", .archive = example, .args = "out", .reference = silentEnd},
        {.name = "DEVICES", .archive = devices, .args = "out", .reference = devicesRefused},
        {.name = "KORVAL", .args = "out", .korvalLevel = "-9"},
        {.name = "KORVAL0", .args = "out -n", .korvalLevel = "-0"},
        {.name = "KORVALR", .args = "out *.txt -r", .korvalLevel = "-5"},
        {.name = "RESTUB", .args = "out -n", .korvalLevel = "-9", .restubbed = true},
        {.name = "PAGE9", .args = "out", .pageLevel = "9"},
        {.name = "PAGE1", .args = "out *.* -r -n", .pageLevel = "1"},
        // The DOS program in front of the Windows extractors.
        {.name = "WINDUAL", .archive = example, .args = "games", .dosProgram = windowsStub},
        {.name = "WINBIG", .archive = big, .args = "out", .dosProgram = windowsStub},
        {.name = "WIN32TRE",
         .archive = tree,
         .args = "out *.txt -r",
         .dosProgram = windowsI386Stub},
        {.name = "WINKORV", .args = "out", .korvalLevel = "-9", .dosProgram = windowsStub},
        // Below a 386, before the command line is read, so also under -s.
        {.name = "CPU8086",
         .archive = example,
         .args = "out",
         .reference = olderCpu,
         .dosProgram = molvOn8086},
        {.name = "CPU286",
         .archive = example,
         .args = "out -s",
         .reference = olderCpu,
         .dosProgram = molvOn286},
    };
    return cases;
}

void PrintTo(const ExtractorCase& c, std::ostream* os) { *os << c.name << ": SFX.EXE " << c.args; }

const std::vector<std::string> harnessFiles = {"SFX.EXE", "MOLV.EXE", "OUT.TXT", "RC.TXT"};

std::map<std::string, std::string> treeOf(const std::string& dir, const std::string& blocking) {
    std::map<std::string, std::string> t;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = fs::relative(e.path(), dir).string();
        bool own = false;
        for (const auto& h : harnessFiles) own = own || rel == h;
        if (own || rel == blocking) continue;
        t[rel] = e.is_directory() ? std::string("<dir>") : readFile(e.path().string());
    }
    return t;
}

std::vector<std::string> split(const std::string& args) {
    std::vector<std::string> r;
    std::istringstream s(args);
    for (std::string w; s >> w;) r.push_back(w);
    return r;
}

Bytes caseArchive(const ExtractorCase& c, const Bytes& stub) {
    return c.archive ? archive(stub, c.archive()) : stub;
}

Bytes korvalArchive(const std::string& korval, const std::string& work, const std::string& level,
                    const std::vector<std::string>& packWith,
                    const std::vector<std::string>& restubWith) {
    std::string input = work + "/korval-input", out = work + "/KORVAL.EXE";
    if (!pathExists(input)) {
        fs::create_directories(input + "/docs/old");
        writeFile(input + "/readme.txt", str(prose(700, 10)));
        writeFile(input + "/docs/manual.txt", str(prose(300 * 1024, 11)));
        writeFile(input + "/docs/noise.bin", str(randomBytes(70 * 1024, 12)));
        writeFile(input + "/docs/old/notes.txt", str(prose(5000, 13)));
        writeFile(input + "/docs/old/empty.txt", "");
    }
    std::vector<std::string> argv = {korval, "a", "-q", level};
    argv.insert(argv.end(), packWith.begin(), packWith.end());
    argv.insert(argv.end(), {out, input});
    Ran r = runProcess(argv, work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (!restubWith.empty()) {
        std::string moved = work + "/MOVED.EXE";
        argv = {korval, "restub", "-q", out};
        argv.insert(argv.end(), restubWith.begin(), restubWith.end());
        argv.push_back(moved);
        r = runProcess(argv, work);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        fs::rename(moved, out);
    }
    std::string b = readFile(out);
    fs::remove(out);
    return Bytes(b.begin(), b.end());
}

namespace {

// Every device refused and nothing written to it; the files beside them
// written.
Outcome devicesRefusedOutcome() {
    Outcome o;
    o.console = front::bannerText;
    for (const auto& d : deviceNames) o.console += "OUT\\" + d + " Open File Error!\n\r";
    o.console += "OUT\\GOOD.TXT\n\rOUT\\SUB\\CON Open File Error!\n\rOUT\\SUB\\OK.TXT\n\r";
    o.exitCode = 2;
    o.tree = {{"OUT", "<dir>"},
              {"OUT/GOOD.TXT", "good\r\n"},
              {"OUT/SUB", "<dir>"},
              {"OUT/SUB/OK.TXT", "ok"}};
    return o;
}

} // namespace

Outcome linuxReference(const ExtractorCase& c, const std::string& root, const std::string& molv) {
    Outcome o;
    if (c.reference == silentEnd) {
        o.exitCode = 0;
        return o;
    }
    if (c.reference == devicesRefused) return devicesRefusedOutcome();
    if (c.reference == olderCpu) {
        o.console = "This extractor needs a 386.\r\n";
        o.exitCode = 0;
        return o;
    }
    std::string d = root + "/" + c.name;
    std::string program = c.reference == molvBeside      ? d + "/MOLV.EXE"
                          : c.reference == bareExtractor ? molv
                                                         : d + "/SFX.EXE";
    std::vector<std::string> argv = split(c.args);
    argv.insert(argv.begin(), program);
    Ran r = runProcess(argv, d);
    o.console = r.out;
    o.exitCode = r.exitCode;
    o.tree = treeOf(d, c.blockingFile);
    return o;
}

} // namespace extractorcases
