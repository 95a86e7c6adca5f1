#!/usr/bin/env bash
# korval's bash completion: what it offers for a table of command lines, and
# for each command every option that its help lists.
# Usage: completion_test.sh COMPLETION_FILE KORVAL
set -uo pipefail
completion=$1 korval=$2
library=/usr/share/bash-completion/bash_completion
if [ ! -r "$library" ]; then
  echo "SKIPPED: bash-completion is not installed"
  exit 77
fi
source "$library"
source "$completion"
# The targets are korval's own list, from the korval typed.
PATH=$(dirname "$korval"):$PATH
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/docs" && touch "$tmp/demo.sfx" "$tmp/dump.bin"
cd "$tmp"

failed=0
# Lines sorted and joined with blanks (xargs would run echo, which takes
# --help as its own).
joined() { sort | tr '\n' ' ' | sed 's/ $//'; }
# The words typed so far, the last one being completed | what is offered.
while IFS='|' read -r line want; do
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  _korval
  got=$(printf '%s\n' "${COMPREPLY[@]}" | joined)
  want=$(printf '%s\n' $want | joined)
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line': offered '$got', want '$want'"
    failed=1
  fi
done <<'TABLE'
korval |a u d l t x restub targets help -V --version -h --help
korval --v|--version
korval help |a u d l t x restub targets
korval help r|restub
korval a --s|--stub --skip-unstorable
korval a --d|--dos --directory
korval a -|-0 -1 -2 -3 -4 -5 -6 -7 -8 -9 --target --dos --stub -x --exclude -T --files-from -C --directory --skip-unstorable --force -q --quiet --threads --allow-changes --allow-empty --help --
korval a --stub d|demo.sfx docs dump.bin
korval a --target w|windows windows-i386
korval a --target linux-a|linux-aarch64 linux-armhf
korval restub demo.sfx --target d|dos
korval targets -|--help
korval a -C d|docs
korval a -qC d|docs
korval a -9qT d|demo.sfx docs dump.bin
korval a -x d|
korval a -9 de|demo.sfx
korval u --|--exclude --files-from --directory --skip-unstorable --quiet --threads --allow-changes --help --
korval u -T d|demo.sfx docs dump.bin
korval d -|-r --all -q --quiet --help --
korval l -|--json --help
korval t -|-v --verbose -q --quiet --help
korval x -|-k --keep -p --to-stdout -q --quiet -c -e -l -n -r -s --help
korval x -q demo.sfx -|-k --keep -p --to-stdout -q --quiet -c -e -l -n -r -s --help
korval x demo.sfx d|docs
korval x d|docs demo.sfx dump.bin
korval restub -|--target --dos --linux --stub --force --skip-unstorable -q --quiet --help
korval restub demo.sfx --stub d|demo.sfx docs dump.bin
korval q -|
TABLE

# Each option of a command's help, as its left column spells it (-h is
# offered as --help).
for command in a u d l t x restub targets; do
  listed=$("$korval" help $command | sed -n '/^options:/,/^$/p' | sed -n 's/^  \(.*\)$/\1/p' |
    awk -F'  ' '{print $1}' | tr ',' ' ' | tr ' ' '\n' | grep '^-' | grep -vx -- -h | sort -u | joined)
  listed=${listed/-0 -9/-0 -1 -2 -3 -4 -5 -6 -7 -8 -9}
  COMP_WORDS=(korval $command -) COMP_CWORD=2 COMP_LINE="korval $command -" COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _korval
  offered=$(printf '%s\n' "${COMPREPLY[@]}" | grep -vx -- '--' | joined)
  if [ "$offered" != "$(printf '%s\n' $listed | joined)" ]; then
    echo "FAIL: korval $command: completion offers '$offered', help lists '$listed'"
    failed=1
  fi
done
exit $failed
