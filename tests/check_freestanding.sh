#!/usr/bin/env bash
# The extractor core must build freestanding for the 16-bit DOS target:
# compile every core source once more for it (compile only).
set -u
cd "$(dirname "$0")/.."
status=0
for f in src/format/*.cpp src/front/*.cpp src/unpack/*.cpp; do
  if ! clang++ -m16 -march=i386 -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -nostdlib \
       -Wall -Wextra -Werror -Isrc -c "$f" -o /dev/null; then
    echo "not freestanding: $f"
    status=1
  fi
done
exit $status
