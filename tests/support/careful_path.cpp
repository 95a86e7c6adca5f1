// Linked into the test programs that decode: with KORVAL_CAREFUL_PATH set in
// the environment, they decode on the careful path alone, the reference,
// instead of handing over to the fast path where they can.
#include <gtest/gtest.h>

#include <cstdlib>

#include "unpack/decode_chunks.h"

namespace {

struct CarefulPath : testing::Environment {
    void SetUp() override {
        unpack::carefulPathOnly = std::getenv("KORVAL_CAREFUL_PATH") != nullptr;
    }
};

testing::Environment* const carefulPath = testing::AddGlobalTestEnvironment(new CarefulPath);

} // namespace
