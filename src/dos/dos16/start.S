# Start-up and the gate to interrupt 21h for the real-mode DOS build.
#
# The MZ header starts the program as a .COM would be started: CS = DS = ES =
# SS = the program segment prefix, IP = 100h, SP at the top of the linked
# stack. The compiled code is 32-bit code with size prefixes and addresses
# memory through ESP and 32-bit registers, so the upper halves must be zero.

# A test build stands in for an older processor by reading the flags back
# as it would.
#if defined(KORVAL_PRETEND_8086)
#define AS_8086 orw $0xF000, %ax
#else
#define AS_8086
#endif
#if defined(KORVAL_PRETEND_286)
#define AS_286 andw $0x0FFF, %ax
#else
#define AS_286
#endif

    .code16
    .section .start, "ax"
    .globl _start
_start:
    cld
    # The processor first, in 8086 instructions alone, up to __cpu_checked
    # (the build refuses anything else there): every instruction behind is
    # one of a 386. An 8086 or 80186 keeps bits 12 to 15 of FLAGS set, a 286
    # in real mode keeps them clear; a 386 takes what is written there.
    pushf
    popw %bx
    movw %bx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    AS_8086
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 2f
    movw %bx, %ax
    orw $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    AS_286
    pushw %bx
    popf
    testw $0xF000, %ax
    jnz 3f
    # One line, and the exit code of a start-up that failed.
2:  movw $needs386, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21
    # A local label, which a short jump reaches; a global one takes a near
    # jump, which the 8086 lacks.
3:
    .globl __cpu_checked
__cpu_checked:
    movzwl %sp, %esp
    # Offset 2 of the prefix is the first segment beyond the memory DOS gave
    # us; the three buffers lie behind the near segment and must fit below it.
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__paragraphs_needed, %ax
    jb 1f
    # DOSBox loads the whole last 512-byte page of the image, so the first
    # bytes of the appended archive may stand where .bss lies.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll dosStart
1:  movw $0x4C00, %ax
    int $0x21

    .section .rodata
needs386:
    .ascii "This extractor needs a 386.\r\n$"

# bool dosInterrupt(DosRegisters* r), r in EAX (regparm). Loads AX, BX, CX,
# DX, SI, DI and DS from *r, calls interrupt 21h, stores AX to DX back and
# answers whether the carry flag is clear. The struct is addressed through
# EBP, whose default segment is SS, so it stays reachable whatever DS holds.
# FS and GS reach the buffers; DOS has no reason to touch them, but a driver
# or resident program called on the way may, so they are kept here.
    .text
    .globl dosInterrupt
dosInterrupt:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    movl %eax, %ebp
    pushw %fs
    pushw %gs
    pushw %ds
    movw 2(%ebp), %bx
    movw 4(%ebp), %cx
    movw 6(%ebp), %dx
    movw 8(%ebp), %si
    movw 10(%ebp), %di
    movw 12(%ebp), %ds
    movw 0(%ebp), %ax
    int $0x21
    popw %ds
    popw %gs
    popw %fs
    movw %ax, 0(%ebp)
    movw %bx, 2(%ebp)
    movw %cx, 4(%ebp)
    movw %dx, 6(%ebp)
    setnc %al
    movzbl %al, %eax
    popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    retl
