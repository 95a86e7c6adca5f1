#!/usr/bin/env bash
# Builds and runs the benchmarks on the shared corpus: packing (korval -9 and
# -1 beside gzip -9, xz -9 and a greedy LZSS), decoding (beside zlib's
# inflate), extracting the tree (beside tar and unzip, into /dev/shm) and
# packing trees as whole processes, with one thread and the default (beside
# zip -r and bsdtar -cf).
# Usage: bench/run.sh [BUILD_DIR] [RUNS]; a new BUILD_DIR (by default
# build-bench) is configured without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh bench
build=${1:-build-bench}
runs=${2:-5}
fresh=()
[ -f "$build/CMakeCache.txt" ] || fresh=(-DKORVAL_TESTS=OFF)
cmake -S . -B "$build" "${fresh[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pack_bench decode_bench extract_bench >/dev/null
"$build"/bench/pack_bench --runs "$runs"
echo
"$build"/bench/decode_bench --runs "$runs"
echo
"$build"/bench/extract_bench --runs "$((runs * 4))"
echo
bench/pack_tree.sh "$build" "$((runs * 2))"
