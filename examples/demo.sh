#!/usr/bin/env bash
# Installs what the build needs, builds korval and molv, packs the sample tree
# into a self-extracting file, runs it into a fresh folder and shows what it
# wrote. Its own build folder, without the tests, so that it needs no test
# framework and leaves the test build alone.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh demo
cmake -S . -B build-demo -DKORVAL_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target korval molv >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build-demo/korval a "$out/SAMPLE.SFX" examples/sample
build-demo/korval l "$out/SAMPLE.SFX"
echo
# The exit code counts the files extracted without error.
code=0
(cd "$out" && ./SAMPLE.SFX extracted) || code=$?
echo "exit code: $code"
echo
# Output paths are upper-cased, as on DOS.
(cd "$out" && find EXTRACTED -type f | sort | xargs ls -l)
