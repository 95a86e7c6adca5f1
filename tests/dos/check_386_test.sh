#!/usr/bin/env bash
# The 386 check must refuse each instruction a 386 lacks and pass 386 code.
#   check_386_test.sh CLANG OBJDUMP CHECK_386
set -u
clang=$1 objdump=$2 check=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

assemble() { # NAME CODE
  printf '.code16\n.text\n%s\n' "$2" >"$work/$1.s"
  "$clang" -m16 -c "$work/$1.s" -o "$work/$1.o"
}

assemble clean 'movzwl %sp, %esp
shld $4, %eax, %edx
setnc %al
rep movsb
retl'
if ! "$check" "$objdump" "$work/clean.o" >/dev/null; then
  echo "386 code refused"
  status=1
fi

while IFS= read -r insn; do
  assemble newer "movl %eax, %ebx
$insn
retl"
  if "$check" "$objdump" "$work/newer.o" >/dev/null 2>&1; then
    echo "not refused: $insn"
    status=1
  fi
done <<'LIST'
bswap %eax
cmovl %ecx, %eax
cmpxchg %ecx, (%ebx)
lock xaddl %eax, (%ebx)
cpuid
rdtsc
ud2
nopw 0(%eax,%eax)
movd %eax, %mm0
LIST
exit $status
