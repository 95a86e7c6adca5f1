# Start-up and the gate to interrupt 21h for the real-mode DOS build.
#
# The MZ header starts the program as a .COM would be started: CS = DS = ES =
# SS = the program segment prefix, IP = 100h, SP at the top of the linked
# stack. The compiled code is 32-bit code with size prefixes and addresses
# memory through ESP and 32-bit registers, so the upper halves must be zero.

    .code16
    .section .start, "ax"
    .globl _start
_start:
    cld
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
