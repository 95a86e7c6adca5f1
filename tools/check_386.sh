#!/usr/bin/env bash
# Fails when the DOS image holds an instruction that a 386 lacks, or one
# that an 8086 lacks before the processor is checked.
#   check_386.sh OBJDUMP IMAGE.ELF
# The code runs in real mode with 16-bit defaults, so it is disassembled as
# i8086 code; disassembled as i386 the prefixes would read wrongly.
set -euo pipefail
objdump=$1
image=$2

# 486: bswap cmpxchg xadd invd wbinvd invlpg. Pentium: cpuid rdtsc rdmsr
# wrmsr rsm cmpxchg8b. Pentium Pro and later: cmov fcmov fcomi fucomi ud2
# sysenter sysexit rdpmc, the long nops, and every MMX or SSE register.
newer='^(bswap|cmpxchg|xadd|invd|wbinvd|invlpg|cpuid|rdtsc|rdtscp|rdmsr|wrmsr|rsm|cmov|fcmov|fcomi|fucomi|ud[012]|sysenter|sysexit|syscall|sysret|rdpmc|nopw|nopl|popcnt|lzcnt|tzcnt|movbe|crc32|endbr|pause|emms|prefetch|[lms]fence|clflush|\(bad\))'

listing=$("$objdump" -d -m i8086 "$image")
found=$(printf '%s\n' "$listing" | awk -F'\t' 'NF >= 3 { print $0 }' |
        awk -F'\t' -v newer="$newer" '{ split($3, w, " "); m = w[1]; if (m == "rep" || m == "repz" || m == "repnz" || m == "lock") m = w[2]; if (m ~ newer || $3 ~ /%x?mm[0-9]/) print }')
if [ -n "$found" ]; then
  echo "$image: instructions a 386 lacks:" >&2
  printf '%s\n' "$found" >&2
  exit 1
fi

# From _start up to __cpu_checked the code runs before the processor is
# known: 8086 instructions only. Refused there are the size, FS and GS
# prefixes, every opcode that came with the 80186 or later (0Fh, 60h to
# 6Fh, C0h, C1h, C8h, C9h) or needs a coprocessor (D8h to DFh), and FS or
# GS named by a MOV.
symbols=$("$objdump" -t "$image")
start=$(printf '%s\n' "$symbols" | awk '$NF == "_start" { print $1 }')
checked=$(printf '%s\n' "$symbols" | awk '$NF == "__cpu_checked" { print $1 }')
if [ -n "$start" ]; then
  if [ -z "$checked" ]; then
    echo "$image: _start, but no __cpu_checked: the processor is not checked first" >&2
    exit 1
  fi
  early=$(printf '%s\n' "$listing" | awk -F'\t' -v from=$((16#$start)) -v to=$((16#$checked)) '
    function hex(s,   n, i, c) {
      n = 0
      s = tolower(s)
      for (i = 1; i <= length(s); i++) {
        c = index("0123456789abcdef", substr(s, i, 1))
        if (c == 0) break
        n = n * 16 + c - 1
      }
      return n
    }
    NF >= 3 {
      at = $1; sub(/^ */, "", at); sub(/:$/, "", at)
      a = hex(at)
      if (a < from || a >= to) next
      n = split($2, b, " ")
      for (i = 1; i <= n; i++) {
        x = hex(b[i])
        # In decimal, which every awk reads: the segment prefixes ES, CS,
        # SS and DS, lock and the two reps pass.
        if (x == 38 || x == 46 || x == 54 || x == 62 || x == 240 || x == 242 || x == 243) continue
        if (x == 100 || x == 101 || x == 102 || x == 103 || x == 15 || (x >= 96 && x <= 111) ||
            x == 192 || x == 193 || x == 200 || x == 201 || (x >= 216 && x <= 223)) print
        # MOV to or from a segment register (8Ch, 8Eh) naming FS or GS.
        else if ((x == 140 || x == 142) && i < n && int(hex(b[i + 1]) / 8) % 8 >= 4) print
        break
      }
    }')
  if [ -n "$early" ]; then
    echo "$image: before the processor is checked, instructions an 8086 lacks:" >&2
    printf '%s\n' "$early" >&2
    exit 1
  fi
fi
count=$(printf '%s\n' "$listing" | awk -F'\t' 'NF >= 3' | wc -l)
echo "$image: $count instructions, all of them on a 386, the first $(((16#${checked:-0} - 16#${start:-0}))) bytes on an 8086"
