#!/usr/bin/env bash
# Packing one large file: the peak resident memory (from /usr/bin/time -v),
# the wall time and the processor use of korval a at -9, -1 and -0 on a
# generated 1 GiB input, beside gzip, zstd and lz4 on the same file.
#
# The input is the shared corpus as one tar stream, repeated up to the size:
# text, tables and binaries as they come, so every level has real work.
#
# Usage: bench/pack_memory.sh [BUILD_DIR] [SIZE_MB] [KORVAL...]
#   SIZE_MB (default 1024): the input's size
#   KORVAL: korval programs to measure (default BUILD_DIR/korval), each with
#   the stub of the build (so that their archives can be compared)
# Needs about three times the input's size in $TMPDIR (default /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
size_mb=${2:-1024}
shift $(($# < 2 ? $# : 2))
programs=("$@")
corpus=$(cd ../shared/corpus && pwd)
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is not installed" >&2; exit 1; }

if [ ${#programs[@]} -eq 0 ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target korval molv >/dev/null
  programs=("$build/korval")
fi
stub="$build/molv"

work=$(mktemp -d "${TMPDIR:-/tmp}/korval-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT
tar cf "$work/corpus.tar" -C "$corpus" .
bytes=$((size_mb * 1024 * 1024))
copies=$((bytes / $(stat -c %s "$work/corpus.tar") + 1))
for ((i = 0; i < copies; i++)); do cat "$work/corpus.tar"; done | head -c "$bytes" >"$work/input" || true
echo "input: $(stat -c %s "$work/input") bytes, the corpus as tar repeated; $(nproc) processors"
printf '%-34s %12s %9s %6s %14s\n' "command" "peak RSS KB" "seconds" "CPU" "output bytes"

# One measured run: the label, then the command.
measure() {
  local label=$1
  shift
  rm -f "$work/out"
  /usr/bin/time -v -o "$work/time" "$@" >/dev/null
  local rss seconds cpu
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  cpu=$(sed -n 's/.*Percent of CPU this job got: //p' "$work/time")
  printf '%-34s %12s %9s %6s %14s\n' "$label" "$rss" "$seconds" "$cpu" "$(stat -c %s "$work/out")"
}

for korval in "${programs[@]}"; do
  for level in 9 1 0; do
    measure "$(basename "$(dirname "$korval")")/korval a -$level" \
      "$korval" a -q "-$level" --stub "$stub" "$work/out" "$work/input"
  done
done
measure "gzip -6" sh -c 'gzip -6 -c "$1" >"$2"' - "$work/input" "$work/out"
command -v zstd >/dev/null &&
  measure "zstd -3 -T0" zstd -q -3 -T0 -f -o "$work/out" "$work/input"
command -v lz4 >/dev/null && measure "lz4 -1" lz4 -q -1 -f "$work/input" "$work/out"
exit 0
