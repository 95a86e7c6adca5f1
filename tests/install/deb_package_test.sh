#!/usr/bin/env bash
# The Debian package: its control fields, the same files as `cmake --install`
# into /usr gives, and a korval from it that packs with its own stub.
# Usage: deb_package_test.sh BUILD_DIR CPACK VERSION
set -euo pipefail
build=$1 cpack=$2 version=$3
for tool in "$cpack" dpkg-deb dpkg; do
  if ! [ -x "$(command -v "$tool")" ]; then
    echo "SKIPPED: no $tool to build or read a Debian package"
    exit 77
  fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$tmp" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >cpack.log 2>&1) ||
  fail "cpack: $(cat "$tmp/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$tmp/out/korval_${version}_$arch.deb
[ -f "$deb" ] || fail "no $deb among: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korval ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"
# Nothing beyond the C and C++ runtimes, each named once.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort)
[ "$depends" = "$(printf 'libc6\nlibstdc++6')" ] || fail "Depends: $(field Depends)"

DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr >/dev/null
installed=$(cd "$tmp/stage" && find . ! -type d | sort)
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$packaged" = "$installed" ] || fail "the package holds:
$packaged
the install:
$installed"

dpkg-deb -x "$deb" "$tmp/root"
korval=$tmp/root/usr/bin/korval
[ "$("$korval" -V)" = "korval $version" ] || fail "korval -V: $("$korval" -V)"
mkdir -p "$tmp/in" "$tmp/run"
echo "packed from the package" >"$tmp/in/note.txt"
(cd "$tmp/run" && "$korval" a -q ONE.SFX ../in && cmp -s -n "$(stat -c %s "$tmp/root/usr/lib/korval/molv")" \
  "$tmp/root/usr/lib/korval/molv" ONE.SFX) || fail "korval a did not take the packaged stub"
code=0
(cd "$tmp/run" && ./ONE.SFX -s) || code=$?
[ $code -eq 1 ] && cmp -s "$tmp/in/note.txt" "$tmp/run/NOTE.TXT" || fail "ONE.SFX: exit code $code"
echo "$(basename "$deb"): $(field Depends)"
