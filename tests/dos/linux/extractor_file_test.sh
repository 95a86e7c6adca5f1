#!/usr/bin/env bash
# Each static extractor as its file tells: an executable linked statically,
# with no interpreter and no dynamic section, no segment both writable and
# executable, a stack that cannot execute, nothing run before its start
# (no constructors), and at most 24 KiB.
# Usage: extractor_file_test.sh READELF EXTRACTOR...
set -u
readelf=$1
shift
status=0
fail() {
  echo "$1: $2"
  status=1
}
for f in "$@"; do
  name=$(basename "$f")
  [ -f "$f" ] || { fail "$name" "not built"; continue; }
  size=$(stat -c %s "$f")
  [ "$size" -le 24576 ] || fail "$name" "$size bytes, more than 24 KiB"
  header=$("$readelf" -hW "$f")
  segments=$("$readelf" -lW "$f")
  sections=$("$readelf" -SW "$f")
  grep -q 'Type:[[:space:]]*EXEC' <<<"$header" || fail "$name" "not a statically placed executable"
  grep -qw INTERP <<<"$segments" && fail "$name" "asks for an interpreter"
  grep -qw DYNAMIC <<<"$segments" && fail "$name" "has a dynamic section"
  grep -E '^[[:space:]]*(LOAD|GNU_STACK)' <<<"$segments" | grep -qw RWE && fail "$name" "has a writable and executable segment"
  grep -E '^[[:space:]]*GNU_STACK' <<<"$segments" | grep -qw RW ||
    fail "$name" "has no non-executable stack (PT_GNU_STACK)"
  grep -qE '\.(init_array|ctors|preinit_array|dynamic|interp)\b' <<<"$sections" &&
    fail "$name" "holds code run before its start, or dynamic linking"
  echo "$name: $size bytes"
done
exit $status
