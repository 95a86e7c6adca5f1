// Any words for any korval command, parsed as the command takes them and
// nothing run: the parse ends in its words or a usage error; the words
// written back in their plainest form parse to the same; and the words
// korval x hands the extractor reach its command tail one for one, or are
// refused.
//
// The input: a byte choosing the command (value % 7: a, l, t, x, u, d,
// restub), then the words, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/extractor_run.h"
#include "dos/dos.h"
#include "front/command_line.h"
#include "fuzz_check.h"
#include "pack/error.h"

using namespace dos;

namespace {

using cli::Args;
using cli::Word;

const cli::Command* const commands[] = {
    &cli::addCommand,    &cli::listCommand,   &cli::testCommand,  &cli::extractCommand,
    &cli::updateCommand, &cli::deleteCommand, &cli::restubCommand};

// Every option by its first spelling with its value as the next word; the
// operands as they are, behind "--" from the first that looks like an
// option (all behind it are operands then).
Args written(const std::vector<Word>& words) {
    Args a;
    bool plain = true;
    for (const Word& w : words) {
        if (w.option == nullptr) {
            if (plain && w.text.size() > 1 && w.text[0] == '-') {
                a.push_back("--");
                plain = false;
            }
            a.push_back(w.text);
        } else if (w.option->value == nullptr) {
            FUZZ_CHECK(plain);
            a.push_back(w.text); // a flag keeps its spelling
        } else {
            FUZZ_CHECK(plain);
            a.push_back(w.option->letter != 0 ? std::string{'-', w.option->letter}
                                              : "--" + std::string(w.option->name));
            a.push_back(w.text);
        }
    }
    return a;
}

bool same(const std::vector<Word>& a, const std::vector<Word>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].option != b[i].option || a[i].text != b[i].text) return false;
    return true;
}

// The words of the extractor's command tail, split as it splits them.
Args tailWords() {
    front::RunState run{};
    run.commandTail = dosCommandTail();
    Args words;
    front::TailPos at = front::skipBlanks(run, 1);
    while (!at.atEnd) {
        front::TailPos end = front::skipWord(run, at.pos);
        std::string word;
        for (uint8_t p = at.pos; p != end.pos && run.commandTail[p] != ' '; p++)
            word += char(run.commandTail[p]);
        words.push_back(word);
        at = end;
    }
    return words;
}

void checkExtract(const std::vector<Word>& words) {
    cli::ExtractWords x;
    try {
        x = cli::extractWords(words);
        cli::setCommandTail(x.tail);
    } catch (const cli::UsageError&) {
        return;
    } catch (const pack::Error&) {
        return;
    }
    FUZZ_CHECK(tailWords() == x.tail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Args args;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t from = 0, at;; from = at + 1) {
        at = text.find('\0', from);
        args.push_back(text.substr(from, at - from));
        if (at == std::string::npos) break;
    }
    const cli::Command& command = *commands[data[0] % 7];
    std::vector<Word> words;
    try {
        words = cli::parseWords(command, args);
    } catch (const cli::UsageError&) {
        return 0;
    }
    std::vector<Word> again;
    try {
        again = cli::parseWords(command, written(words));
    } catch (const cli::UsageError&) {
        FUZZ_CHECK(!"the plain form of accepted words is refused");
    }
    FUZZ_CHECK(same(again, words));
    if (&command == &cli::extractCommand) checkExtract(words);
    return 0;
}
