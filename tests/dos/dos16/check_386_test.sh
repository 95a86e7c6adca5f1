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
passes() { # NAME WHY: the check must pass the object NAME, else WHY is told
  "$check" "$objdump" "$work/$1.o" >/dev/null || { echo "$2"; status=1; }
}
refuses() { # NAME WHY: the check must refuse the object NAME
  if "$check" "$objdump" "$work/$1.o" >/dev/null 2>&1; then
    echo "$2"
    status=1
  fi
}

assemble clean 'movzwl %sp, %esp
shld $4, %eax, %edx
setnc %al
rep movsb
retl'
passes clean "386 code refused"

while IFS= read -r insn; do
  assemble newer "movl %eax, %ebx
$insn
retl"
  refuses newer "not refused: $insn"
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

# Before __cpu_checked, 8086 code alone.
assemble early '.globl _start
_start:
cld
pushf
popw %bx
andw $0x0FFF, %ax
es movsb
rep stosb
jnz 1f
int $0x21
1:
.globl __cpu_checked
__cpu_checked:
movzwl %sp, %esp
retl'
passes early "8086 code before the processor check refused"
assemble unchecked '.globl _start
_start:
movzwl %sp, %esp
retl'
refuses unchecked "not refused: _start without __cpu_checked"

while IFS= read -r insn; do
  assemble early "cld
.globl _start
_start:
$insn
.globl __cpu_checked
__cpu_checked:
retl"
  refuses early "not refused before the processor check: $insn"
done <<'LIST'
movzwl %sp, %esp
movl %eax, %ebx
pushw $1
shlw $2, %ax
pusha
movw %fs, %ax
fs movb (%bx), %al
jnz __cpu_checked
setnc %al
fninit
LIST
exit $status
