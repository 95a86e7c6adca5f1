#!/usr/bin/env bash
# Fails when the DOS image holds an instruction that a 386 lacks.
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
count=$(printf '%s\n' "$listing" | awk -F'\t' 'NF >= 3' | wc -l)
echo "$image: $count instructions, all of them on a 386"
