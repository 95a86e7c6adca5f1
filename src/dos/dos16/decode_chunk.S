# Method-2 decoding for the real-mode build, one chunk a call (the caller,
# unpack/decode_dos16.h, runs the chunk ends). The input is reached through
# FS, the window through GS (format/buffer_view.h); ES is borrowed for the
# window, so that a literal is one movsb and a match one rep movsb.
#
# Registers: FS:SI the next stream byte, ES:DI the next window byte, BL the
# control bits not yet taken followed by a marker 1 and zeros. A code bit is
# `addb %bl, %bl`: the carry is the bit, and a zero result means the marker
# went out, so the bit comes from a new control byte (`reload`).
#
# Positions are 16 bits wide and wrap inside their 64 KiB segments, so no
# stream, however damaged, reaches outside the buffers, and the limits need
# no test at every byte. A damaged stream takes more than the input holds,
# produces more than the chunk may, or copies from before the window's first
# byte. The distance is tested at every copy. The two counts, from the
# chunk's start, are looked at where the chunk or the stream ends, and the
# output's also at every new control byte, so that decoding stops a few
# codes past the limit even where no chunk end comes (the input taken grows
# only with the output).
# Any of the three means the stream is damaged wherever decoding stops: the
# outcome is the one a test at every byte gives, and what the window holds
# beyond the last flush is never written out.
#
# uint8_t decodeChunk16(Chunk16* c), c in EAX (regparm), laid out as in
# unpack/decode_dos16.h: decodes from c->readPos and c->writePos, taking at
# most c->inputRoom bytes and producing at most c->outputRoom, c->control
# holding the control bits, or 0 before the stream's first byte. Answers 0
# when the bit after a chunk end is 0, 1 at a chunk end, 2 for a damaged
# stream, and leaves the positions and control bits in *c.

    .code16
    .text

# The state, and the frame: the state's offset at 0(%bp), then the chunk's
# start and limits.
readPos = 0
writePos = 2
inputRoom = 4
outputRoom = 6
control = 8
frameInputStart = -2
frameOutputStart = -4
frameInputRoom = -6
frameOutputRoom = -8

.macro BIT
    addb %bl, %bl
    jnz 1f
    callw reload
1:
.endm

    .globl decodeChunk16
decodeChunk16:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %es
    pushw %ax
    movw %sp, %bp
    movw %ax, %bx
    movw readPos(%bx), %si
    pushw %si
    movw writePos(%bx), %di
    pushw %di
    pushw inputRoom(%bx)
    pushw outputRoom(%bx)
    pushw %gs
    popw %es
    movb control(%bx), %bl
    testb %bl, %bl
    jnz continuation
    # The stream's first byte: its two top bits are skipped. An empty input
    # shows when the chunk stops, as any other byte taken beyond the input.
    movb %fs:(%si), %bl
    incw %si
    shlb $2, %bl
    orb $2, %bl
    jmp next

continuation:
    # The bit after a chunk end: 1 when another chunk follows.
    BIT
    jc next
    movb $0, %al
    jmp stop

literal:
    movsb %fs:(%si), %es:(%di)
next:
    addb %bl, %bl
    jnc literal
    jz reloadFirst
firstOne:
    BIT
    jnc fourToEight
    BIT
    jnc lengthTwo
    BIT
    jnc lengthThree
    # 1111: the length byte; 0 ends the chunk.
    lodsb %fs:(%si)
    testb %al, %al
    jz chunkEnd
    movzbw %al, %cx
    addw $8, %cx
    jmp offsetCode

reloadFirst:
    callw reload
    jnc literal
    jmp firstOne

fourToEight:
    # 10 x y: length 4 + x; 10 x 1 z: length 6 + 2x + z, 9 the literal run.
    xorw %cx, %cx
    BIT
    adcw %cx, %cx
    BIT
    jc sixToNine
    addw $4, %cx
    jmp offsetCode
sixToNine:
    BIT
    adcw %cx, %cx
    addw $6, %cx
    cmpw $9, %cx
    jne offsetCode
    # Four bits v, then (v + 3) * 4 literal bytes.
    xorw %cx, %cx
    BIT
    adcw %cx, %cx
    BIT
    adcw %cx, %cx
    BIT
    adcw %cx, %cx
    BIT
    adcw %cx, %cx
    addw $3, %cx
    shlw $2, %cx
    rep movsb %fs:(%si), %es:(%di)
    jmp next

lengthTwo:
    # 110: no offset code; the offset byte alone.
    movw $2, %cx
    lodsb %fs:(%si)
    movzbw %al, %dx
    jmp copy

lengthThree:
    movw $3, %cx
offsetCode:
    # CX is the length. The offset code gives the distance's high part, in
    # DH: 0 for 0; after a 1, bits a and c: c = 0 gives 1 when a = 1, and
    # 2 + d otherwise; c = 1 takes b and e: e = 1 gives 4 + 2a + b, e = 0
    # takes d for 8 + 4a + 2b + d.
    movb $0, %dh
    BIT
    jnc offsetByte
    BIT
    adcb %dh, %dh
    BIT
    jc highFourUp
    testb %dh, %dh
    jnz offsetByte
    BIT
    adcb %dh, %dh
    addb $2, %dh
    jmp offsetByte
highFourUp:
    BIT
    adcb %dh, %dh
    BIT
    jnc highEightUp
    addb $4, %dh
    jmp offsetByte
highEightUp:
    BIT
    adcb %dh, %dh
    addb $8, %dh
offsetByte:
    lodsb %fs:(%si)
    movb %al, %dl
copy:
    # DX is the distance less 1, CX the length. Byte after byte, so that a
    # distance below the length repeats the bytes just written.
    movw %di, %ax
    subw %dx, %ax
    jbe damaged
    decw %ax
    xchgw %ax, %si
    rep movsb %es:(%si), %es:(%di)
    movw %ax, %si
    jmp next

chunkEnd:
    movb $1, %al
stop:
    # Even past a limit the counts stay far below 65,536, so their 16-bit
    # differences are exact.
    movw %si, %cx
    subw frameInputStart(%bp), %cx
    cmpw frameInputRoom(%bp), %cx
    ja damaged
    movw %di, %cx
    subw frameOutputStart(%bp), %cx
    cmpw frameOutputRoom(%bp), %cx
    jbe leave
damaged:
    movb $2, %al
leave:
    movb %bl, %dl
    movw 0(%bp), %bx
    movw %si, readPos(%bx)
    movw %di, writePos(%bx)
    movb %dl, control(%bx)
    movzbl %al, %eax
    movw %bp, %sp
    popw %bx
    popw %es
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

# The marker went out: the next stream byte is the new control byte, its
# top bit the code bit (in the carry), a new marker below the other seven.
# The output limit is looked at here, so that a stream without chunk ends
# stops too.
reload:
    movw %di, %ax
    subw frameOutputStart(%bp), %ax
    cmpw frameOutputRoom(%bp), %ax
    ja damaged
    movb %fs:(%si), %bl
    incw %si
    stc
    adcb %bl, %bl
    retw
