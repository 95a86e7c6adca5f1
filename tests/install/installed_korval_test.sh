#!/usr/bin/env bash
# The installed tree, moved away from where it was installed and run from
# another directory with the build folder out of PATH: korval finds its own
# stubs, says which it takes, and what it makes lists, tests and extracts;
# the Linux file also extracts itself. Each extractor the build made is
# installed, and korval makes an archive for its target with it.
# Usage: installed_korval_test.sh BUILD_DIR SAMPLE_DIR VERSION [EXTRACTOR...]
set -euo pipefail
build=$1 sample=$2 version=$3
shift 3
extractors=("$@")
dos=
for e in "${extractors[@]}"; do [ "$e" = MOLV.EXE ] && dos=yes; done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$tmp/stage cmake --install "$build" --prefix /opt/korval >/dev/null
mv "$tmp/stage/opt/korval" "$tmp/moved"
p=$tmp/moved
export PATH=$p/bin:/usr/bin:/bin
mkdir "$tmp/work"
cd "$tmp/work"

want="bin/korval bin/molv lib/korval/molv ${extractors[*]/#/lib/korval/}
      share/man/man1/korval.1.gz share/man/man1/molv.1.gz share/bash-completion/completions/korval
      share/doc/korval/copyright share/doc/korval/changelog.Debian.gz share/lintian/overrides/korval"
have=$(cd "$p" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$have" = "$(printf '%s\n' $want | sort)" ] || fail "installed: $have"
[ "$(command -v korval)" = "$p/bin/korval" ] || fail "korval in PATH: $(command -v korval)"
[ "$(korval --version)" = "korval $version" ] || fail "--version: $(korval --version)"

# The sample tree as the extractor writes it: upper-cased paths.
files=$(cd "$sample" && find . -type f | sed 's|^\./||' | sort)
count=$(echo "$files" | wc -l)
same_tree() {
  local got
  got=$(cd "$1" && find . -type f | sed 's|^\./||' | sort)
  [ "$got" = "$(echo "$files" | tr a-z A-Z | sort)" ] || fail "$1 holds: $got"
  while read -r f; do
    cmp -s "$sample/$f" "$1/$(echo "$f" | tr a-z A-Z)" || fail "$1: $f differs"
  done <<<"$files"
}

# The default Linux extractor is this machine's, named for its target where
# that is installed: the same bytes as molv.
native=$p/lib/korval/molv
for e in "${extractors[@]}"; do
  [[ $e == molv-linux-* ]] && cmp -s "$p/lib/korval/$e" "$native" && native=$p/lib/korval/$e
done
for kind in LINUX ${dos:+DOS}; do
  case $kind in
    LINUX) sfx=SAMPLE.SFX option= stub=$native ;;
    DOS) sfx=SAMPLE.EXE option=--dos stub=$p/lib/korval/MOLV.EXE ;;
  esac
  out=$(korval a $option "$sfx" "$sample")
  size=$(stat -c %s "$stub")
  line=$(echo "$out" | head -n 1)
  [ "${line//,/}" = "stub: $stub ($size bytes)" ] || fail "$kind: $out"
  cmp -s -n "$size" "$stub" "$sfx" || fail "$kind: $sfx does not begin with $stub"
  korval l "$sfx" | tail -n 1 | grep -q " $count files$" || fail "$kind: korval l: $(korval l "$sfx")"
  [ "$(korval t "$sfx")" = "$sfx: $count files OK" ] || fail "$kind: korval t: $(korval t "$sfx")"
  korval x -q "$sfx" "X-$kind" || fail "$kind: korval x"
  same_tree "X-$kind"
done

# korval targets names each installed extractor, and an archive made for
# its target begins with it and says so.
listed=$(korval targets)
for e in "${extractors[@]}"; do
  target=$(awk -v p="$p/lib/korval/$e" '$0 ~ " " p "( |$)" {print $1}' <<<"$listed")
  [ -n "$target" ] || fail "korval targets does not name $p/lib/korval/$e: $listed"
  korval a -q --target "$target" "TARGET.EXE" "$sample" || fail "korval a --target $target"
  cmp -s -n "$(stat -c %s "$p/lib/korval/$e")" "$p/lib/korval/$e" TARGET.EXE || fail "$target: not $e in front"
  korval l --json TARGET.EXE | grep -q "\"target\":\"$target\"" || fail "$target: $(korval l --json TARGET.EXE)"
  rm TARGET.EXE
done

mkdir run
code=0
(cd run && ../SAMPLE.SFX out >/dev/null) || code=$?
[ $code -eq "$count" ] || fail "SAMPLE.SFX: exit code $code for $count files"
same_tree run/OUT
echo "the installed korval and molv work from $p"
