#!/usr/bin/env bash
# Builds KORVAL, packs the sample tree into a self-extracting file, runs it
# into a fresh folder and shows what it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
out=$(mktemp -d)
build/korval a "$out/SAMPLE.SFX" examples/sample
build/korval l "$out/SAMPLE.SFX"
echo
# The exit code counts the files extracted without error.
code=0
(cd "$out" && ./SAMPLE.SFX extracted) || code=$?
echo "exit code: $code"
echo
# Output paths are upper-cased, as on DOS.
(cd "$out" && find EXTRACTED -type f | sort | xargs ls -l)
