#!/usr/bin/env bash
# Builds and runs both benchmarks on the shared corpus: packing (korval -9 and
# -1 beside gzip -9, xz -9 and a greedy LZSS) and decoding (beside zlib's
# inflate). Usage: bench/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pack_bench decode_bench >/dev/null
"$build"/bench/pack_bench --runs "$runs"
echo
"$build"/bench/decode_bench --runs "$runs"
