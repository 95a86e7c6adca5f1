#!/usr/bin/env bash
# The Debian package: its control fields, its dependencies as the programs
# need them, the same files with the same bytes as `cmake --install` into
# /usr gives, and a korval from it that packs with its own stub and makes the
# archive that the installed one makes.
# Usage: deb_package_test.sh BUILD_DIR CPACK VERSION DEB_VERSION
set -euo pipefail
build=$1 cpack=$2 version=$3 deb_version=$4
for tool in "$cpack" dpkg-deb dpkg dpkg-shlibdeps file readelf; do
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
deb=$tmp/out/korval_${deb_version}_$arch.deb
[ -f "$deb" ] || fail "no $deb among: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korval ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$deb_version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"

DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr >/dev/null
installed=$(cd "$tmp/stage" && find . ! -type d | sort)
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$packaged" = "$installed" ] || fail "the package holds:
$packaged
the install:
$installed"
dpkg-deb -x "$deb" "$tmp/root"
while read -r f; do
  cmp -s "$tmp/stage/$f" "$tmp/root/$f" || fail "$f differs between the package and the install"
done <<<"$installed"

# Depends names, once each, the package of every library that a program in
# it links against, as this system has them.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort)
[ "$depends" = "$(sort -u <<<"$depends")" ] || fail "Depends names a package twice: $(field Depends)"
while read -r f; do
  file -b "$tmp/root/$f" | grep -q 'ELF.*dynamically linked' || continue
  for library in $(readelf -dW "$tmp/root/$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldconfig -p | awk -v l="$library" '$1 == l && p == "" {p = $NF} END {print p}')
    [ -n "$path" ] || fail "$f needs $library, which this system lacks"
    owner=
    for p in "$path" "$(readlink -f "$path")"; do
      [ -n "$owner" ] || owner=$(dpkg -S "$p" 2>/dev/null | sed -n '1s/:.*//p' || true)
    done
    grep -qxF "$owner" <<<"$depends" || fail "$f needs $library of $owner; Depends: $(field Depends)"
  done
done <<<"$installed"

korval=$tmp/root/usr/bin/korval
[ "$("$korval" -V)" = "korval $version" ] || fail "korval -V: $("$korval" -V)"
mkdir -p "$tmp/in" "$tmp/run"
echo "packed from the package" >"$tmp/in/note.txt"
(cd "$tmp/run" && "$korval" a -q ONE.SFX ../in && cmp -s -n "$(stat -c %s "$tmp/root/usr/lib/korval/molv")" \
  "$tmp/root/usr/lib/korval/molv" ONE.SFX) || fail "korval a did not take the packaged stub"
# However korval was installed, it makes the same archive.
(cd "$tmp/run" && "$tmp/stage/usr/bin/korval" a -q INSTALLED.SFX ../in) || fail "the installed korval a failed"
cmp "$tmp/run/ONE.SFX" "$tmp/run/INSTALLED.SFX" || fail "the packaged and the installed korval make different archives"
code=0
(cd "$tmp/run" && ./ONE.SFX -s) || code=$?
[ $code -eq 1 ] && cmp -s "$tmp/in/note.txt" "$tmp/run/NOTE.TXT" || fail "ONE.SFX: exit code $code"
echo "$(basename "$deb"): $(field Depends)"
