#!/usr/bin/env bash
# Installs the Debian packages that a piece of work needs, those missing only.
# Usage: tools/setup.sh GROUP...
#   demo   build korval and molv
#   test   build and run every test: the DOS build and DOSBox, the other
#          processors under qemu, Windows under Wine, the sanitizers, the
#          fuzzers, the package check
#   bench  the benchmarks and the tools they are compared with
#   fuzz   the longer fuzz run with its coverage figures
#   web    the web page: its compiler, browser and scripts
# apt-get runs directly as root and through sudo where sudo may be used.
# Optional packages only widen what is built or run: without a way to install
# them the set-up says so, with the command to run as root, and goes on, and
# whatever needs them says at the end that it did not run. A missing required
# package it cannot install is an error.
set -euo pipefail

declare -A required optional
required[demo]="cmake g++ make"
required[test]="${required[demo]} libgtest-dev"
required[web]="emscripten chromium nodejs npm unzip zip"
# The tests build the page and drive it in Chromium where they can; the
# layout check takes its list of sources from git; the extractors for other
# processors run under qemu in roots that debootstrap makes; the Windows ones
# link against mingw-w64's import libraries and run under Wine, the 32-bit
# one under the i386 architecture's wine32; dpkg-dev (through file, by which
# CPack finds the programs) computes the package's dependencies and lintian
# checks it.
optional[test]="clang clang-format git lld llvm binutils libclang-rt-dev dosbox bash-completion
  qemu-user-static debootstrap mingw-w64-x86-64-dev mingw-w64-i686-dev wine64 wine32:i386
  dpkg-dev file lintian libarchive-tools ${required[web]}"
required[fuzz]="${required[demo]} clang libclang-rt-dev llvm"
required[bench]="${required[demo]} zlib1g-dev libdeflate-dev gzip xz-utils zstd lz4 zip unzip
  libarchive-tools hyperfine time"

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
  list=${required[$group]}
  read -ra words <<<"${list//$'\n'/ }"
  need+=("${words[@]}")
  list=${optional[$group]-}
  read -ra words <<<"${list//$'\n'/ }"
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
dedup() { printf '%s\n' "$@" | awk 'NF && !seen[$0]++' | xargs; }
read -ra missing_need <<<"$(dedup "${missing_need[@]}")"
read -ra missing_want <<<"$(dedup "${missing_want[@]}")"
for p in "${missing_need[@]}"; do
  read -ra missing_want <<<"$(printf '%s\n' "${missing_want[@]}" | grep -vxF "$p" | xargs)"
done
[ ${#missing_need[@]} -eq 0 ] && [ ${#missing_want[@]} -eq 0 ] && exit 0

# A package of another architecture needs that architecture enabled first.
foreign=$(printf '%s\n' "${missing_need[@]}" "${missing_want[@]}" | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u)
enable=()
for arch in $foreign; do
  [ "$arch" = "$(dpkg --print-architecture)" ] || dpkg --print-foreign-architectures | grep -qxF "$arch" ||
    enable+=("$arch")
done

# The commands as root would type them.
by_hand() {
  local line=""
  for arch in "${enable[@]}"; do line+="dpkg --add-architecture $arch && "; done
  echo "${line}apt-get update && apt-get install --no-install-recommends $*"
}

# sudo is relied on only where it may be used: without a password, or with
# one typed at a terminal.
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env)
elif command -v sudo >/dev/null && { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; }; then
  as_root=(sudo)
else
  why="this needs root"
  command -v sudo >/dev/null && why="$why, and sudo may not be used here" || why="$why, and there is no sudo"
  if [ ${#missing_need[@]} -gt 0 ]; then
    say "missing: $(dedup "${missing_need[@]}" "${missing_want[@]}")"
    say "$why; as root run:"
    say "  $(by_hand "${missing_need[@]}" "${missing_want[@]}")"
    exit 1
  fi
  say "not installed: ${missing_want[*]}"
  say "$why; what needs them will be skipped. To have them, as root run:"
  say "  $(by_hand "${missing_want[@]}")"
  exit 0
fi

apt() { "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
install() { apt install -y -q --no-install-recommends "$@"; }

for arch in "${enable[@]}"; do
  say "enabling the $arch architecture"
  "${as_root[@]}" dpkg --add-architecture "$arch"
done
say "installing $(dedup "${missing_need[@]}" "${missing_want[@]}")"
if ! apt update -q; then
  [ ${#missing_need[@]} -eq 0 ] || { say "apt-get update failed"; exit 1; }
  say "apt-get update failed: not installed: ${missing_want[*]}; what needs them will be skipped"
  exit 0
fi
install "${missing_need[@]}" "${missing_want[@]}" && exit 0
# One optional package that cannot be had (an architecture the mirror lacks,
# say) must not keep out the others.
[ ${#missing_need[@]} -eq 0 ] || install "${missing_need[@]}" || { say "could not install ${missing_need[*]}"; exit 1; }
failed=()
for p in "${missing_want[@]}"; do install "$p" || failed+=("$p"); done
[ ${#failed[@]} -eq 0 ] || say "could not install ${failed[*]}: what needs them will be skipped"
