#!/usr/bin/env bash
# korval's bash completion: what it offers for a table of command lines.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$1
library=/usr/share/bash-completion/bash_completion
if [ ! -r "$library" ]; then
  echo "SKIPPED: bash-completion is not installed"
  exit 77
fi
source "$library"
source "$completion"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/docs" && touch "$tmp/demo.sfx" "$tmp/dump.bin"
cd "$tmp"

failed=0
# The words typed so far, the last one being completed | what is offered.
while IFS='|' read -r line want; do
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  _korval
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  want=$(printf '%s\n' $want | sort | xargs)
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line': offered '$got', want '$want'"
    failed=1
  fi
done <<'TABLE'
korval |a l t x -V --version -h --help
korval --v|--version
korval a --s|--stub
korval a --d|--dos
korval a -|-0 -1 -2 -3 -4 -5 -6 -7 -8 -9 --stub --dos -q --threads --allow-changes --help --
korval a --stub d|demo.sfx docs dump.bin
korval a -9 de|demo.sfx
korval l -|--help
korval t -|-q --help
korval x -|-q --help
korval x -q demo.sfx -|-c -e -l -n -r
korval x demo.sfx d|docs
korval x d|docs demo.sfx dump.bin
korval q -|
TABLE
exit $failed
