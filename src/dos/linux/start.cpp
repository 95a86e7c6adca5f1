// The freestanding extractor's start: the kernel leaves the argument count,
// the arguments, the environment and the auxiliary vector on the stack, and
// _start hands its address to linuxStart with the stack aligned for calls.
#include "dos/linux/molv_main.h"

using namespace dos::linuxhost;

extern "C" [[noreturn]] void linuxStart(long* stack);

#if defined(__x86_64__)
asm(".text\n.globl _start\n.type _start, @function\n_start:\n"
    "xor %ebp, %ebp\nmov %rsp, %rdi\nand $-16, %rsp\ncall linuxStart\nhlt\n");
#elif defined(__i386__)
asm(".text\n.globl _start\n.type _start, @function\n_start:\n"
    "xor %ebp, %ebp\nmov %esp, %eax\nand $-16, %esp\nsub $12, %esp\npush %eax\n"
    "call linuxStart\nhlt\n");
#elif defined(__arm__)
// In ARM state, whatever the compiler's choice: Thumb cannot align SP so.
asm(".text\n.arm\n.globl _start\n.type _start, %function\n_start:\n"
    "mov fp, #0\nmov lr, #0\nmov r0, sp\nbic sp, sp, #15\nbl linuxStart\nudf #0\n");
#elif defined(__aarch64__)
asm(".text\n.globl _start\n.type _start, %function\n_start:\n"
    "mov x29, #0\nmov x30, #0\nmov x0, sp\nbl linuxStart\nbrk #0\n");
#elif defined(__riscv)
asm(".text\n.globl _start\n.type _start, @function\n_start:\n"
    "mv a0, sp\nandi sp, sp, -16\ncall linuxStart\nunimp\n");
#endif

namespace {

const long execPathType = 31; // AT_EXECFN

} // namespace

extern "C" void linuxStart(long* stack) {
    int argc = int(stack[0]);
    const char* const* argv = reinterpret_cast<const char* const*>(stack + 1);
    long* p = stack + 1 + argc + 1; // the environment, then a null
    while (*p != 0) p++;
    const char* execPath = nullptr;
    for (p++; p[0] != 0; p += 2)
        if (p[0] == execPathType) execPath = reinterpret_cast<const char*>(p[1]);
    molvMain(argc, argv, ownFile(execPath));
}
