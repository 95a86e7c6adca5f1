// The extractor as a hosted program, on the C library: what the sanitizers
// build, in place of the freestanding start-up.
#include <sys/auxv.h>

#include "dos/linux/molv_main.h"

using namespace dos::linuxhost;

int main(int argc, char** argv) {
    molvMain(argc, argv, ownFile(reinterpret_cast<const char*>(getauxval(AT_EXECFN))));
}
