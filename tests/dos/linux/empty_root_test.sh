#!/usr/bin/env bash
# A static extractor in an empty root: a folder holding only its archive (and,
# for a processor other than the machine's, the emulator), entered with
# chroot: no /proc, no /lib, no shell. The tree it writes must be the one
# packed, byte for byte, and its exit code the count of its files.
# Usage: empty_root_test.sh KORVAL EXTRACTOR TARGET
# Skipped (77) where chroot cannot be entered (not root, no user namespace)
# or the emulator the target needs is missing.
set -u
korval=$1 extractor=$2 target=$3
case "$(uname -m)" in
  x86_64) native="x86_64 i386" ;;
  i?86) native=i386 ;;
  aarch64) native=aarch64 ;;
  armv7*) native=armhf ;;
  riscv64) native=riscv64 ;;
  *) native= ;;
esac
emulator=
if [[ " $native " != *" $target "* ]]; then
  case $target in
    x86_64) emulator=qemu-x86_64-static ;;
    i386) emulator=qemu-i386-static ;;
    aarch64) emulator=qemu-aarch64-static ;;
    armhf) emulator=qemu-arm-static ;;
    riscv64) emulator=qemu-riscv64-static ;;
  esac
  emulator=$(command -v "$emulator") || { echo "skipped: no emulator for linux-$target (qemu-user-static)"; exit 77; }
fi
source "$(dirname "$0")/enter_root.sh"
[ -f "$extractor" ] || { echo "$extractor was not built"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Upper-case names, as the extractor writes them: text, an empty file, a
# file that packs well and one that does not.
tree=$tmp/TREE
mkdir -p "$tree/DOCS/OLD" "$tree/BIN"
printf 'A short text.\r\n' >"$tree/README.TXT"
: >"$tree/DOCS/EMPTY.DAT"
for i in $(seq 1 4000); do echo "line $i of a file that packs well"; done >"$tree/DOCS/OLD/LONG.TXT"
head -c 300000 "$korval" >"$tree/BIN/PROGRAM.BIN"
files=$(find "$tree" -type f | wc -l)

root=$tmp/root
mkdir "$root"
(cd "$tree" && "$korval" a -q --stub "$extractor" "$root/A.SFX" .) || exit 1
run=(/A.SFX /OUT)
if [ -n "$emulator" ]; then
  cp "$emulator" "$root/"
  run=("/$(basename "$emulator")" /A.SFX /OUT)
fi
"${enter[@]}" "$root" "${run[@]}" >"$tmp/console"
code=$?
status=0
[ "$code" -eq "$files" ] || { echo "linux-$target: exit code $code, not $files"; status=1; }
diff -r "$tree" "$root/OUT" || { echo "linux-$target: the tree written differs"; status=1; }
[ $status -eq 0 ] && echo "linux-$target${emulator:+ under $(basename "$emulator")}: $files files in an empty root"
exit $status
