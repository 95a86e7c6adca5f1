/* The near segment of the DOS build, laid out as a .COM is: the program
   segment prefix at 0, code from 100h, then data, .bss and the stack. The
   MZ header declares only code and data as the load image; .bss, the stack
   and the three 64 KiB buffers behind them are asked for as memory. */
ENTRY(_start)

STACK_SIZE = 512; /* the deepest call chain, into DOS, takes about 300 bytes */

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __image_end = .;
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
    . = ALIGN(4) + STACK_SIZE;
    __stack_top = .;
    . = ALIGN(16);
    __near_end = .;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.llvm_addrsig) }
}

/* From the prefix on: the near segment, then the directory buffer, the
   input buffer and the output window, 1000h paragraphs each. */
__paragraphs_needed = (__near_end >> 4) + 0x3000;

ASSERT(__near_end <= 0x10000, "code, data, .bss and stack must fit one 64 KiB segment")
ASSERT(__stack_top <= 0xFFFE, "the stack top must be a 16-bit offset")
