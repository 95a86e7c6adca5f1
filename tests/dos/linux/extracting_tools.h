// The programs that extract a self-extracting file in the host tests: the
// file itself on this machine's static extractor, korval x, and the file on
// the ARM64 extractor under qemu.
#pragma once
#include <string>
#include <vector>

enum Tool { selfExtracting, korvalX, armUnderQemu };

inline std::string toolName(Tool t) {
    return t == selfExtracting ? "Molv" : t == korvalX ? "KorvalX" : "MolvArm64";
}

// The words that run `tool` on the self-extracting file `sfx`, with `words`
// behind it.
inline std::vector<std::string> commandOf(Tool tool, const std::string& sfx,
                                          const std::vector<std::string>& words) {
    std::vector<std::string> argv;
    if (tool == korvalX) argv = {KORVAL_PATH, "x"};
    if (tool == armUnderQemu) argv.push_back(QEMU_AARCH64);
    argv.push_back(sfx);
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}
