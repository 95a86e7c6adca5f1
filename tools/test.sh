#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test: once
# as built, once under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of each fuzzer from its seeds. A part that fails does not keep the
# others from running. Ends by naming what failed and whatever it could not
# build or run, so that a green run that left parts out does not pass for a
# full one; under CI (CI=true) a part left out for want of a tool, a browser
# or a build is a failure.
# Usage: tools/test.sh
#        tools/test.sh --rerun BUILD_DIR [CTEST_ARGUMENTS...]
# The second runs ctest once more in a build folder of the first, with the
# same report at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

# chroot, debootstrap and ldconfig live in the sbin folders, which a bare
# environment's PATH (env -i, cron, some containers) leaves out.
for dir in /usr/local/sbin /usr/sbin /sbin; do
  case ":$PATH:" in *":$dir:"*) ;; *) PATH=$PATH:$dir ;; esac
done
export PATH

jobs=$(nproc)
work=$(mktemp -d)
left_out=() skipped=() failed=()

# A command that fails outside the parts' own checks ends the run: the
# report names it.
set -o errtrace
stopped=
trap 'stopped="line $LINENO: $BASH_COMMAND"' ERR

report() {
  local code=$?
  rm -rf "$work"
  if [ $code -ne 0 ] && [ ${#failed[@]} -eq 0 ]; then
    failed+=("tools/test.sh itself, which stopped (exit code $code${stopped:+ at $stopped})")
  fi
  if [ ${#failed[@]} -gt 0 ]; then
    echo
    echo "FAILED:"
    printf '  %s\n' "${failed[@]}"
  fi
  if [ ${#left_out[@]} -gt 0 ] || [ ${#skipped[@]} -gt 0 ]; then
    echo
    echo "NOT EVERYTHING RAN:"
    printf '  %s\n' "${left_out[@]}" "${skipped[@]}" | awk 'NF && !seen[$0]++'
  fi
  if [ $code -eq 0 ] && [ ${#failed[@]} -eq 0 ]; then
    if [ "${CI-}" = true ] && [ ${#left_out[@]} -gt 0 ]; then
      echo
      echo "Under CI every part must run."
      exit 1
    fi
    echo
    echo "All tests passed."
  else
    exit 1
  fi
}
trap report EXIT

# The reason each test that ctest skipped gave: a line "skipped: REASON" of a
# script, or the line behind GoogleTest's "Skipped".
skip_reasons() {
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
    /^<end of output>$/ { name = ""; next }
    name == "" || (name in reason) { next }
    after_skipped { reason[name] = $0; after_skipped = 0; next }
    /: Skipped$/ { after_skipped = 1; next }
    tolower($0) ~ /^skipped: / { reason[name] = substr($0, 10) }
    END { for (n in reason) print n "\t" reason[n] }' "$1"
}

# ctest in `build` with `args`; each test it skipped is named with its reason.
run_ctest() {
  local build=$1 log=$work/ctest.log code=0
  shift
  ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" 2>&1 | tee "$log" || code=$?
  [ $code -eq 0 ] || failed+=("ctest in $build")
  local outputs=$build/Testing/Temporary/LastTest.log
  declare -A why=()
  while IFS=$'\t' read -r name reason; do why[$name]=$reason; done < <([ ! -f "$outputs" ] || skip_reasons "$outputs")
  while read -r name; do
    skipped+=("test did not run: $name${why[$name]+ (${why[$name]})}")
  done < <(sed -n '/^The following tests did not run:/,/^$/p' "$log" |
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p')
}

if [ "${1-}" = --rerun ]; then
  [ $# -ge 2 ] || { echo "usage: tools/test.sh --rerun BUILD_DIR [CTEST_ARGUMENTS...]" >&2; exit 2; }
  shift
  run_ctest "$@"
  exit 0
fi

tools/setup.sh test
# The web page's tests drive Chromium through puppeteer-core from npm, which
# downloads no browser of its own.
if ! command -v npm >/dev/null; then
  left_out+=("npm missing: puppeteer-core not installed, no browser tests")
elif ! (cd web && npm ci --no-audit --no-fund --loglevel=error) >"$work/npm.log" 2>&1; then
  cat "$work/npm.log"
  left_out+=("npm ci failed ($(grep -m1 -i 'err' "$work/npm.log" | cut -c1-120)): no browser tests")
fi

# An archive runs in a Debian 11 root in the tests: made once, as root, with
# debootstrap, kept in build/ and lent to the other build folders. Without it
# the test says why it did not run.
make_older_root() {
  local root=build/debian11-root mirror
  if [ ! -x "$root/bin/sh" ] && [ "$(id -u)" -eq 0 ] && command -v debootstrap >/dev/null; then
    # The machine's own mirror, from either form of apt's list; a root that
    # debootstrap made has only sources.list.
    mirror=$({ sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources
      sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list; } 2>/dev/null |
      head -n 1) || true
    mkdir -p build
    for mirror in ${mirror:-http://deb.debian.org/debian} http://archive.debian.org/debian; do
      rm -rf "$root.new"
      debootstrap --variant=minbase bullseye "$root.new" "$mirror" >"$work/debootstrap.log" 2>&1 &&
        mv "$root.new" "$root" && break
    done
    rm -rf "$root.new"
    [ -x "$root/bin/sh" ] ||
      left_out+=("no Debian 11 root (debootstrap: $(tail -n 1 "$work/debootstrap.log" | cut -c1-100)): no run on an older system")
  fi
  if [ "$1" != build ] && [ -x "$root/bin/sh" ]; then
    mkdir -p "$1"
    ln -sfn "$PWD/$root" "$1/debian11-root"
  fi
}

build_and_test() {
  local build=$1
  shift
  make_older_root "$build"
  if ! cmake -S . -B "$build" "$@" || ! cmake --build "$build" -j"$jobs"; then
    failed+=("the build in $build")
    return
  fi
  [ -f "$build/MOLV.EXE" ] ||
    left_out+=("MOLV.EXE not built (clang++, ld.lld or objdump missing): no DOS tests")
  local exe
  for exe in molv-windows.exe molv-windows-i386.exe; do
    [ -f "$build/$exe" ] ||
      left_out+=("$exe not built (clang++, ld.lld, mingw-w64's import libraries or MOLV.EXE missing): no Windows tests of it")
  done
  [ -f "$build/molv-linux-aarch64" ] ||
    left_out+=("Linux extractors for other processors not built (clang++ or ld.lld missing)")
  grep -q '^KORVAL_WEB:BOOL=ON' "$build/CMakeCache.txt" || [[ " $* " == *" -DKORVAL_WEB=OFF "* ]] ||
    left_out+=("web page not built (emscripten or MOLV.EXE missing): no browser tests")
  run_ctest "$build"
}

# The report names what did not run: with Chromium hidden from PATH, a run
# of the page's tests lists each of them and passes, and under CI fails.
check_the_report() {
  local build=$1 bin=$work/path out code
  mkdir "$bin"
  local IFS=:
  for dir in $PATH; do
    for program in "$dir"/*; do
      case ${program##*/} in chromium | chromium-browser) continue ;; esac
      [ -x "$program" ] && [ ! -e "$bin/${program##*/}" ] && ln -s "$program" "$bin/${program##*/}"
    done
  done
  unset IFS
  out=$(PATH=$bin CI='' tools/test.sh --rerun "$build" -R '^web_' 2>&1) || {
    failed+=("the report's self-test: a run without Chromium failed: $(tail -n 5 <<<"$out")")
    return
  }
  for test in $(ctest --test-dir "$build" -N -R '^web_' | sed -n 's/^ *Test *#[0-9]*: //p'); do
    grep -q "^  test did not run: $test (Chromium not found in PATH)$" <<<"$out" ||
      failed+=("the report's self-test: $test not listed as not run without Chromium")
  done
  code=0
  PATH=$bin CI=true tools/test.sh --rerun "$build" -R '^web_listing$' >/dev/null 2>&1 || code=$?
  [ $code -ne 0 ] || failed+=("the report's self-test: under CI a run without Chromium passed")
  echo "The report's self-test: with Chromium hidden, $(grep -c '^  test did not run: web_' <<<"$out") browser tests listed as not run"
}

build_and_test build -DKORVAL_TESTS=ON
if grep -q '^KORVAL_WEB:BOOL=ON' build/CMakeCache.txt 2>/dev/null; then
  check_the_report build
fi
# The page is WebAssembly either way: its tests ran with the first build.
build_and_test build-sanitize -DKORVAL_TESTS=ON -DKORVAL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVAL_WEB=OFF

# The fuzzers need clang's libFuzzer runtime.
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$work/probe.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer "$work/probe.cpp" -o "$work/probe" 2>/dev/null; then
  left_out+=("fuzzers not run: clang++ or its libFuzzer runtime missing")
elif ! CXX=clang++ cmake -S . -B build-fuzz -DKORVAL_FUZZ=ON -DKORVAL_TESTS=OFF ||
  ! cmake --build build-fuzz -j"$jobs" --target fuzzers; then
  failed+=("the fuzzers' build")
else
  # Every fuzzer at once, each from its seeds and the large ones made at
  # build time, if any.
  fuzzers=() pids=()
  for seeds in fuzz/corpus/*/; do
    f=$(basename "$seeds")
    made=build-fuzz/fuzz/corpus/$f
    dirs=("$work/$f" "$seeds")
    [ -d "$made" ] && dirs+=("$made")
    mkdir "$work/$f"
    "build-fuzz/fuzz/fuzz_$f" -max_total_time=30 -timeout=25 "${dirs[@]}" >"$work/$f.log" 2>&1 &
    fuzzers+=("$f") pids+=($!)
  done
  for i in "${!fuzzers[@]}"; do
    f=${fuzzers[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz_$f: $(tail -n 1 "$work/$f.log")"
    else
      cat "$work/$f.log"
      failed+=("fuzz_$f")
    fi
  done
fi
