#!/usr/bin/env bash
# The Debian package passes lintian without an error or a warning; the other
# tags it reports are shown.
# Usage: deb_lintian_test.sh BUILD_DIR CPACK
set -euo pipefail
build=$1 cpack=$2
for tool in "$cpack" lintian; do
  if ! [ -x "$(command -v "$tool")" ]; then
    echo "SKIPPED: no $tool"
    exit 77
  fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >cpack.log 2>&1) || {
  cat "$tmp/cpack.log" >&2
  exit 1
}
deb=$(echo "$tmp"/out/*.deb)
code=0
lintian --fail-on error,warning --display-info --pedantic --display-experimental "$deb" 2>&1 |
  grep -vx 'running with root privileges is not recommended!' || code=${PIPESTATUS[0]}
[ $code -eq 0 ] || { echo "FAIL: lintian found errors or warnings in $(basename "$deb")" >&2; exit 1; }
echo "lintian: $(basename "$deb") passes"
