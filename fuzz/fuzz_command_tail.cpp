// Any text as the extractor's command tail: parsing and every later file
// pattern agree with the command line's plain description, words
// split at spaces: the first word is the destination unless it is an option
// word, the second then the first file pattern unless it is one, and
// each later word that is not an option word the next pattern; every
// option word sets the option of the letter behind its '-'.
//
// The input: at most 126 bytes of tail text, up to a first CR.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "format/command_tail.h"
#include "front/command_line.h"
#include "front/selection.h"
#include "fuzz_check.h"

namespace {

const uint8_t cr = format::carriageReturn;

struct Word {
    uint8_t pos;
    bool option;
};

std::vector<Word> wordsOf(const uint8_t* tail) {
    std::vector<Word> words;
    for (uint8_t p = 1; tail[p] != cr; p++)
        if (tail[p] != ' ' && tail[p - 1] == ' ') words.push_back({p, tail[p] == '-'});
    return words;
}

bool optionSet(const front::Options& o, uint8_t letter) {
    switch (letter) {
    case 'c': return o.copyPacked;
    case 'e': return o.stopOnError;
    case 'l': return o.oneLine;
    case 'n': return o.namesOnly;
    case 'r': return o.recurse;
    case 's': return o.silent;
    default: return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t tail[256];
    std::memset(tail, 0, sizeof tail);
    size_t n = 0;
    while (n < size && n < 126 && data[n] != cr) n++;
    // DOS hands over the tail with a blank in front, as the host does.
    tail[0] = uint8_t(n + 1);
    tail[1] = ' ';
    std::memcpy(tail + 2, data, n);
    tail[2 + n] = cr;
    std::vector<Word> words = wordsOf(tail);

    front::RunState run{};
    run.commandTail = tail;
    front::parseCommandTail(run);
    FUZZ_CHECK(tail[0] == 0);

    size_t next = 0; // the next word that may be a pattern
    uint8_t destination = 0, spec = 0;
    if (!words.empty() && !words[0].option) {
        destination = words[0].pos;
        if (words.size() > 1 && !words[1].option) spec = words[1].pos;
        next = 2;
    }
    FUZZ_CHECK(run.destinationWord == destination);
    FUZZ_CHECK(run.specWord == spec);
    for (const char* letter = "celnrs"; *letter; letter++) {
        bool given = false;
        for (const Word& w : words) given = given || (w.option && tail[w.pos + 1] == *letter);
        FUZZ_CHECK(optionSet(run.options, uint8_t(*letter)) == given);
    }

    // Every pass takes the next pattern; the first pass is there
    // whether or not one was given.
    for (;;) {
        front::prepareSpec(run);
        bool more = front::nextSpecWord(run);
        if (spec == 0) {
            FUZZ_CHECK(!more);
            break;
        }
        while (next < words.size() && words[next].option) next++;
        FUZZ_CHECK(more == (next < words.size()));
        if (!more) break;
        FUZZ_CHECK(run.specWord == words[next++].pos);
    }
    return 0;
}
