#!/usr/bin/env bash
# Packing many files as whole processes, in one hyperfine run per input and
# level: korval a and korval u (every file replaced) with one thread and with
# the default, one per processor, beside zip -r and bsdtar -cf of the same
# files. The default must never be slower than one thread.
#
# The inputs: 5,000 files of 1 to 4 KB of generated text in 50 folders,
# written once into a tmpfs folder, and the shared corpus, read in place.
#
# Usage: bench/pack_tree.sh [BUILD_DIR] [RUNS] [KORVAL...]
#   BUILD_DIR (default build): where korval and its stub molv are built
#   RUNS (default 10): timed runs of each command, after two warm-up runs
#   KORVAL: korval programs to measure (default BUILD_DIR/korval), to compare
#   builds; each packs with the stub of BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-10}
shift $(($# < 2 ? $# : 2))
programs=("$@")
corpus=$(cd ../shared/corpus && pwd)
for tool in hyperfine zip bsdtar; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed (tools/setup.sh bench)" >&2
    exit 1
  }
done
if [ ${#programs[@]} -eq 0 ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target korval molv >/dev/null
  programs=("$build/korval")
fi
stub=$(cd "$build" && pwd)/molv

work=$(mktemp -d "${BENCH_TMPFS:-/dev/shm}/korval-pack-tree-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Words drawn with a fixed seed: text that packs about as prose does.
small=$work/small
mkdir -p "$small"/d{00..49}
awk -v root="$small" 'BEGIN {
  srand(1)
  n = split("the archive packed file stream chunk match literal control extractor " \
            "of and a to bytes directory header offset window table code length " \
            "distance prefix buffer record name path level thread segment", words)
  for (i = 0; i < 5000; i++) {
    size = 1024 + int(rand() * 3073)
    text = ""
    while (length(text) < size)
      text = text words[1 + int(rand() * n)] (rand() < 0.1 ? "\n" : " ")
    file = sprintf("%s/d%02d/f%02d.txt", root, int(i / 100), i % 100)
    printf "%s", substr(text, 1, size) > file
    close(file)
  }
}'
echo "small: 5,000 files, $(du -sb "$small" | cut -f1) bytes; corpus: $(find "$corpus" -type f | wc -l) files, $(du -sb "$corpus" | cut -f1) bytes; $(nproc) processors"

for input in small corpus; do
  src=$small
  [ "$input" = corpus ] && src=$corpus
  for level in 9 1; do
    commands=() names=() prepares=()
    for korval in "${programs[@]}"; do
      # Builds apart by their folder and its parent's: base/build, work/build.
      dir=$(cd "$(dirname "$korval")" && pwd)
      label=$(basename "$(dirname "$dir")")/$(basename "$dir")/korval
      [ ${#programs[@]} -gt 1 ] || label=korval
      "$korval" a -q --stub "$stub" "$work/base.sfx" "$src"
      for threads in 1 default; do
        t=()
        [ "$threads" = 1 ] && t=(--threads 1)
        names+=("$label a -$level threads=$threads")
        commands+=("$korval a -q -$level ${t[*]} --stub $stub $work/a.sfx $src")
        prepares+=("rm -f $work/a.sfx")
        names+=("$label u -$level threads=$threads")
        commands+=("$korval u -q -$level ${t[*]} $work/u.sfx $src")
        prepares+=("cp $work/base.sfx $work/u.sfx")
      done
    done
    names+=("zip -r") commands+=("zip -qr $work/out.zip $src") prepares+=("rm -f $work/out.zip")
    names+=("bsdtar -cf") commands+=("bsdtar -cf $work/out.tar -C $src .") prepares+=("true")
    args=()
    for i in "${!commands[@]}"; do args+=(--prepare "${prepares[i]}" -n "${names[i]}" "${commands[i]}"); done
    echo
    echo "== $input, korval at -$level"
    hyperfine -N --style basic --warmup 2 --runs "$runs" --export-csv "$work/times.csv" "${args[@]}" 2>&1 |
      grep -E '^(Benchmark|  Time)|rror'
    # Each default beside the same program's one thread.
    awk -F, 'NR > 1 { mean[$1] = $2 * 1000; order[NR] = $1 }
      END {
        for (i = 2; i in order; i++) {
          c = order[i]
          if (c !~ /threads=default$/) continue
          one = c; sub(/threads=default$/, "threads=1", one)
          printf "  %-44s %8.1f ms, %.2f x the time of one thread\n", c, mean[c], mean[c] / mean[one]
        }
        printf "  %-44s %8.1f ms\n  %-44s %8.1f ms\n", "zip -r", mean["zip -r"], "bsdtar -cf", mean["bsdtar -cf"]
      }' "$work/times.csv"
  done
done
