/*
 * Works on positions in the command tail and copies no text. parseCommandTail resets the run's
 * fields and walks the words once, taking options and noting the destination and first pattern;
 * nextSpecWord later resumes at specWord for each further pattern. Both move by skipBlanks and
 * skipWord, which stop only at the closing CR, so the tail must hold one.
 */
#include "front/command_line.h"

namespace front {

namespace {

const uint8_t cr = 0x0D;

bool isOptionWord(const RunState& run, uint8_t pos) { return run.commandTail[pos] == '-'; }

// Only the byte right after the '-' counts.
void takeOption(RunState& run, uint8_t pos) {
    Options& o = run.options;
    switch (run.commandTail[uint8_t(pos + 1)]) {
    case 'c': o.copyPacked = true; break;
    case 'e': o.stopOnError = true; break;
    case 'l': o.oneLine = true; break;
    case 'n': o.namesOnly = true; break;
    case 'r': o.recurse = true; break;
    case 's': o.silent = true; break;
    default: break;
    }
}

} // namespace

TailPos skipBlanks(const RunState& run, uint8_t pos) {
    while (run.commandTail[pos] == ' ') pos++;
    return {pos, run.commandTail[pos] == cr};
}

TailPos skipWord(const RunState& run, uint8_t pos) {
    for (;;) {
        uint8_t c = run.commandTail[pos];
        if (c == cr) return {pos, true};
        if (c == ' ') return skipBlanks(run, pos);
        pos++;
    }
}

void parseCommandTail(RunState& run) {
    run.options = Options{};
    run.filesExtracted = 0;
    run.anyFailed = false;
    run.column = 0;
    run.destinationWord = 0;
    run.specWord = 0;
    // With this byte zeroed, a word position of 0 reads as an empty word, so "none" needs no
    // special case when the word is copied.
    run.commandTail[0] = 0;

    TailPos at = skipBlanks(run, 1);
    if (at.atEnd) return;
    if (!isOptionWord(run, at.pos)) {
        run.destinationWord = at.pos;
        at = skipWord(run, at.pos);
        if (at.atEnd) return;
        if (!isOptionWord(run, at.pos)) run.specWord = at.pos;
    }
    // Further words: only option words matter now; the rest is for nextSpecWord.
    for (;;) {
        if (isOptionWord(run, at.pos)) takeOption(run, at.pos);
        at = skipWord(run, at.pos);
        if (at.atEnd) return;
    }
}

bool nextSpecWord(RunState& run) {
    // A run without file patterns has exactly one pass.
    if (run.specWord == 0) return false;
    // From `*.C` in `OUT *.C -r *.H` the walk passes over `-r` and stops at `*.H`.
    TailPos at = skipWord(run, run.specWord);
    while (!at.atEnd && isOptionWord(run, at.pos)) at = skipWord(run, at.pos);
    if (at.atEnd) return false;
    run.specWord = at.pos;
    return true;
}

} // namespace front
