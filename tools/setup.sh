#!/usr/bin/env bash
# Installs the Debian packages that a piece of work needs, those missing only.
# Usage: tools/setup.sh GROUP...
#   demo   build korval and molv
#   test   build and run every test: the DOS build and DOSBox, the sanitizers,
#          the fuzzers, the package check
#   bench  the benchmarks and the tools they are compared with
#   fuzz   the longer fuzz run with its coverage figures
#   web    the web page: its compiler, browser and scripts
# apt-get runs directly as root and through sudo otherwise. Optional packages
# only widen what is built or run: without a way to install them the set-up
# says so and goes on, and whatever needs them says at the end that it did
# not run. A missing required package it cannot install is an error.
set -euo pipefail

declare -A required optional
required[demo]="cmake g++ make"
required[test]="${required[demo]} libgtest-dev"
required[web]="emscripten chromium nodejs npm unzip"
# The tests build the page and drive it in Chromium where they can; the
# layout check takes its list of sources from git.
optional[test]="clang clang-format git lld binutils libclang-rt-dev dosbox bash-completion ${required[web]}"
required[fuzz]="${required[demo]} clang libclang-rt-dev llvm"
required[bench]="${required[demo]} zlib1g-dev libdeflate-dev gzip xz-utils zstd lz4 zip unzip hyperfine time"

say() { echo "setup: $*" >&2; }

if [ $# -eq 0 ]; then
  say "usage: tools/setup.sh GROUP... (groups: ${!required[*]})"
  exit 2
fi
need=() want=()
for group in "$@"; do
  if [ -z "${required[$group]+set}" ]; then
    say "unknown group '$group' (groups: ${!required[*]})"
    exit 2
  fi
  read -ra words <<<"${required[$group]}"
  need+=("${words[@]}")
  read -ra words <<<"${optional[$group]-}"
  want+=("${words[@]}")
done

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  say "not a Debian system: make sure these are installed: ${need[*]} ${want[*]}"
  exit 0
fi

# A package counts as there when another one provides it (nodejs from
# elsewhere provides npm, and Debian's npm would conflict with it).
provided=$(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' | sed -n 's/^ii *|//p' |
  tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u)
installed() {
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ] || grep -qxF "$1" <<<"$provided"
}
missing_need=() missing_want=()
for p in "${need[@]}"; do installed "$p" || missing_need+=("$p"); done
for p in "${want[@]}"; do installed "$p" || missing_want+=("$p"); done
# One package may be named by several groups.
read -ra missing <<<"$(printf '%s\n' "${missing_need[@]}" "${missing_want[@]}" | sort -u | xargs)"
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=(env)
elif command -v sudo >/dev/null; then
  as_root=(sudo)
elif [ ${#missing_need[@]} -gt 0 ]; then
  say "missing: ${missing[*]}"
  say "installing them needs root, and there is no sudo; as root run:"
  say "  apt-get update && apt-get install ${missing[*]}"
  exit 1
else
  say "not installed, for want of root or sudo: ${missing_want[*]}"
  say "what needs them will be skipped; as root run: apt-get install ${missing_want[*]}"
  exit 0
fi

say "installing ${missing[*]}"
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
