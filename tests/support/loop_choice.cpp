// Linked into the test programs that decode, so that the whole suite runs on
// any build of the decoder's loops: KORVAL_LOOPS names them, for example
// "none,table" (the careful path alone, the reference, and the CRC a byte a
// step) or "generic,clmul". A build this processor lacks skips every test
// rather than passing on another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "unpack/crc16.h"
#include "unpack/decode_fast.h"

namespace {

using unpack::CrcLoop;
using unpack::FastLoop;

const struct {
    const char* name;
    FastLoop loop;
} fastLoops[] = {
    {"none", FastLoop::none}, {"generic", FastLoop::generic}, {"bmi2", FastLoop::bmi2}};

const struct {
    const char* name;
    CrcLoop loop;
} crcLoops[] = {
    {"table", CrcLoop::table}, {"clmul", CrcLoop::clmul}, {"vpclmul", CrcLoop::vpclmul}};

// Chooses the build `name`; false when this processor lacks it.
bool choose(const std::string& name) {
    for (const auto& f : fastLoops) {
        if (name != f.name) continue;
        unpack::chooseFastLoop(f.loop);
        return unpack::fastLoopRuns(f.loop);
    }
    for (const auto& c : crcLoops) {
        if (name != c.name) continue;
        unpack::chooseCrcLoop(c.loop);
        return unpack::crcLoopRuns(c.loop);
    }
    ADD_FAILURE() << "KORVAL_LOOPS: no build is named " << name;
    return true;
}

struct LoopChoice : testing::Environment {
    void SetUp() override {
        const char* names = std::getenv("KORVAL_LOOPS");
        if (!names) return;
        std::istringstream list(names);
        bool runs = true;
        for (std::string name; std::getline(list, name, ',');) runs = choose(name) && runs;
        if (!runs) GTEST_SKIP() << "this processor lacks a build of " << names;
    }
};

testing::Environment* const loopChoice = testing::AddGlobalTestEnvironment(new LoopChoice);

} // namespace
