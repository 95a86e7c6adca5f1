#!/usr/bin/env bash
# A longer run of every fuzzer, then the share of the lines and branches of
# the code each one aims at that its seeds and its findings reach, with
# clang's source-based coverage:
#   tools/fuzz_coverage.sh [SECONDS] [AT_ONCE]    (default 300 s, 6 at a time)
# The inputs found stay in build-fuzz/found/NAME, so that a second run goes
# on from them, and each run's log in build-fuzz/logs; a crash stops with
# the fuzzer's log. 0 seconds measures what the last run left.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh fuzz
seconds=${1:-300}
at_once=${2:-6}
jobs=$((at_once > 8 ? 8 : at_once))

CXX=clang++ cmake -S . -B build-fuzz -DKORVAL_FUZZ=ON -DKORVAL_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers
# The same entry points run once over each input, counting what they reach.
CXX=clang++ cmake -S . -B build-coverage -DKORVAL_TESTS=ON -DKORVAL_WEB=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null

# What each fuzzer is for: the code its figures are taken over.
declare -A aims=(
  [unpack]="src/unpack"
  [extract]="src/front src/unpack src/format"
  [archive]="src/pack/archive_reader.cpp src/pack/archive_format.cpp src/cli/report_text.cpp src/format"
  [roundtrip]="src/pack src/unpack"
  [host]="src/dos/linux"
  [names]="src/pack/storable_names.cpp src/front/output_path.cpp"
  [command_tail]="src/front/command_line.cpp"
  [korval_args]="src/cli/options.cpp"
  [update]="src/cli/update.cpp src/cli/restub.cpp src/pack/archive_update.cpp src/pack/archive_writer.cpp src/pack/temp_file.cpp"
  [windows_command]="src/dos/windows/command_tail.cpp src/dos/windows/wide_text.cpp"
  [windows_tree]="src/dos/windows/output_tree.cpp"
)

fuzzers=()
for seeds in fuzz/corpus/*/; do
  f=$(basename "$seeds")
  [ -n "${aims[$f]-}" ] || { echo "fuzz_$f has no line in aims (above)" >&2; exit 1; }
  fuzzers+=("$f")
done
fuzz() {
  mkdir -p build-fuzz/found build-fuzz/logs
  for f in "${fuzzers[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n; done
    mkdir -p "build-fuzz/found/$f"
    made=build-fuzz/fuzz/corpus/$f
    [ -d "$made" ] || made=
    build-fuzz/fuzz/fuzz_$f -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
      "build-fuzz/found/$f" "fuzz/corpus/$f" $made >"build-fuzz/logs/$f.log" 2>&1 &
  done
  failed=0
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
  for f in "${fuzzers[@]}"; do
    if ! grep -q '^Done ' "build-fuzz/logs/$f.log"; then
      tail -n 40 "build-fuzz/logs/$f.log"
      echo "fuzz_$f did not finish its run"
      failed=1
    fi
  done
  [ $failed -eq 0 ]
}
[ "$seconds" -eq 0 ] || fuzz

targets=()
for f in "${fuzzers[@]}"; do targets+=("fuzz_${f}_seeds"); done
cmake --build build-coverage -j"$jobs" --target "${targets[@]}"
printf '%-14s %12s %8s %9s %9s\n' fuzzer executions inputs lines branches
for f in "${fuzzers[@]}"; do
  made=build-coverage/fuzz/corpus/$f
  [ -d "$made" ] || made=
  raw=build-coverage/$f.profraw
  LLVM_PROFILE_FILE=$raw build-coverage/fuzz/fuzz_${f}_seeds "fuzz/corpus/$f" $made \
    "build-fuzz/found/$f" 2>/dev/null
  llvm-profdata merge -sparse "$raw" -o "build-coverage/$f.profdata"
  read -ra sources <<<"${aims[$f]}"
  llvm-cov report "build-coverage/fuzz/fuzz_${f}_seeds" -instr-profile="build-coverage/$f.profdata" \
    "${sources[@]}" >"build-coverage/$f.txt"
  llvm-cov report "build-coverage/fuzz/fuzz_${f}_seeds" -instr-profile="build-coverage/$f.profdata" \
    -show-functions "${sources[@]}" >"build-coverage/$f.functions.txt"
  # TOTAL's columns: regions, missed, cover, functions, missed, executed,
  # lines, missed, cover, branches, missed, cover.
  total=$(grep '^TOTAL' "build-coverage/$f.txt")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$f.log")
  inputs=$(find "fuzz/corpus/$f" $made "build-fuzz/found/$f" -type f | wc -l)
  printf '%-14s %12s %8s %9s %9s\n' "$f" "$runs" "$inputs" "$(awk '{print $10}' <<<"$total")" \
    "$(awk '{print $13}' <<<"$total")"
done
echo "Each file's and function's figures: build-coverage/NAME.txt, NAME.functions.txt"
