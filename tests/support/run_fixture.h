// A run of the extractor core laid out by hand: a command tail holding
// `text` and a directory buffer holding `names` as NUL-terminated strings
// from offset 8, behind the buffer's header.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/command_tail.h"
#include "front/run_state.h"

struct RunFixture {
    uint8_t tail[format::commandTailRoom];
    uint8_t dir[65536];
    front::RunState run{};
    std::vector<uint16_t> at; // where each name stands

    RunFixture(const std::string& text, const std::vector<std::string>& names) {
        format::writeCommandTail(tail, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        run.commandTail = tail;
        run.directoryBuffer = {dir};
        uint16_t p = 8;
        for (const std::string& n : names) {
            at.push_back(p);
            std::memcpy(dir + p, n.c_str(), n.size() + 1);
            p = uint16_t(p + n.size() + 1);
        }
    }
};
