#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test: once
# as built, once under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of each fuzzer from its seeds. Ends by naming whatever it could
# not build or run, so that a green run that left parts out does not pass
# for a full one.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test
# The web page's tests drive Chromium through puppeteer-core from npm, which
# downloads no browser of its own.
if command -v npm >/dev/null; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

jobs=$(nproc)
log=$(mktemp)
left_out=()
report() {
  rm -f "$log"
  [ ${#left_out[@]} -eq 0 ] && return
  echo
  echo "NOT EVERYTHING RAN:"
  printf '  %s\n' "${left_out[@]}" | awk '!seen[$0]++'
}
trap report EXIT

# ctest lists the tests that it skipped at the end of its output.
skipped() {
  sed -n '/^The following tests did not run:/,/^$/p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - //p' |
    while read -r line; do echo "test did not run: $line"; done
}

run_tests() {
  local build=$1
  shift
  cmake -S . -B "$build" "$@"
  cmake --build "$build" -j"$jobs"
  [ -f "$build/MOLV.EXE" ] ||
    left_out+=("MOLV.EXE not built (clang++, ld.lld or objdump missing): no DOS tests")
  grep -q '^KORVAL_WEB:BOOL=ON' "$build/CMakeCache.txt" || [[ " $* " == *" -DKORVAL_WEB=OFF "* ]] ||
    left_out+=("web page not built (emscripten or MOLV.EXE missing): no browser tests")
  ctest --test-dir "$build" --output-on-failure -j"$jobs" 2>&1 | tee "$log"
  while read -r line; do left_out+=("$line"); done < <(skipped)
}

run_tests build -DKORVAL_TESTS=ON
# The page is WebAssembly either way: its tests ran with the first build.
run_tests build-sanitize -DKORVAL_TESTS=ON -DKORVAL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVAL_WEB=OFF

# The fuzzers need clang's libFuzzer runtime.
probe=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if command -v clang++ >/dev/null && clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  rm -rf "$probe"
  CXX=clang++ cmake -S . -B build-fuzz -DKORVAL_FUZZ=ON -DKORVAL_TESTS=OFF
  cmake --build build-fuzz -j"$jobs" --target fuzzers
  work=$(mktemp -d)
  trap 'rm -rf "$work"; report' EXIT
  # Every fuzzer at once, each from its seeds and the large ones made at
  # build time, if any.
  fuzzers=() pids=()
  for seeds in fuzz/corpus/*/; do
    f=$(basename "$seeds")
    made=build-fuzz/fuzz/corpus/$f
    [ -d "$made" ] || made=
    mkdir "$work/$f"
    build-fuzz/fuzz/fuzz_$f -max_total_time=30 -timeout=25 "$work/$f" "$seeds" $made >"$work/$f.log" 2>&1 &
    fuzzers+=("$f") pids+=($!)
  done
  failed=0
  for i in "${!fuzzers[@]}"; do
    f=${fuzzers[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz_$f: $(tail -n 1 "$work/$f.log")"
    else
      cat "$work/$f.log"
      echo "fuzz_$f failed"
      failed=1
    fi
  done
  [ $failed -eq 0 ]
else
  rm -rf "$probe"
  left_out+=("fuzzers not run: clang++ or its libFuzzer runtime missing")
fi
echo
echo "All tests passed."
