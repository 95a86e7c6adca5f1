#!/usr/bin/env bash
# A self-extracting file made with korval's default extractor runs on an
# older system: a Debian 11 root (tools/test.sh makes it with debootstrap
# where it can, and keeps it in the build folder), entered with chroot.
# Usage: older_system_test.sh KORVAL ROOT SAMPLE_TREE
# Skipped (77) without the root, or where chroot cannot be entered.
set -u
korval=$1 root=$2 sample=$3
[ -x "$root/bin/sh" ] || { echo "skipped: no Debian 11 root at $root (tools/test.sh makes it as root)"; exit 77; }
source "$(dirname "$0")/enter_root.sh"
work=$root/tmp/korval-test-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
"$korval" a -q "$work/SAMPLE.SFX" "$sample" || exit 1
files=$(find "$sample" -type f | wc -l)
out=$("${enter[@]}" "$root" /bin/sh -c "cd /tmp/korval-test-$$ && ./SAMPLE.SFX OUT; echo \"exit \$?\"" 2>&1)
echo "$out"
tr -d '\r' <<<"$out" | grep -qx "exit $files" || { echo "the archive did not extract its $files files"; exit 1; }
# The same files, by contents, under their upper-cased names.
status=0
while read -r f; do
  upper=$(tr '[:lower:]' '[:upper:]' <<<"$f")
  cmp -s "$sample/$f" "$work/OUT/$upper" || { echo "$upper differs"; status=1; }
done < <(cd "$sample" && find . -type f | sort)
exit $status
