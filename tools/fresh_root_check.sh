#!/usr/bin/env bash
# Runs the README's two commands on a fresh machine: a minimal Debian 12 root
# made with debootstrap, with a clean clone of the committed HEAD and the
# shared corpus beside it, as a new user would have them. First as a user
# who may use sudo, in a root where nothing is installed yet, then as root;
# each in a login's bare environment with LANG unset (--lang sets it). Last,
# the tests of root's build once more with LANG=C and LANG=C.UTF-8. Prints
# the time and the result of each. Run by hand, as root: it downloads the
# base system and every package the commands install.
# Usage: tools/fresh_root_check.sh [--lang VALUE] [ROOT]
#   ROOT is by default /tmp/korval-fresh-root; an existing one is removed
#   first, the new one stays for a look inside, with a log of each command
#   beside it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
lang=
if [ "${1-}" = --lang ]; then
  lang=$2
  shift 2
fi
root=${1:-/tmp/korval-fresh-root}
mirror=${KORVAL_MIRROR:-http://deb.debian.org/debian}
corpus=$(cd "$repo/.." && pwd)/shared/corpus
user=tester

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_root_check: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi
command -v debootstrap >/dev/null || {
  echo "fresh_root_check: needs debootstrap (apt-get install debootstrap)" >&2
  exit 1
}
case $root in /|"") echo "fresh_root_check: refusing ROOT '$root'" >&2; exit 1 ;; esac

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  mounted=()
}
trap unmount_all EXIT
trap 'exit 130' INT TERM

# Nothing may stay mounted below a root that is removed.
if [ -e "$root" ]; then
  if findmnt -rn -o TARGET | grep -q "^$root/"; then
    echo "fresh_root_check: something is still mounted below $root" >&2
    exit 1
  fi
  rm -rf "$root"
fi

start=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -n 20 "$root.debootstrap.log" >&2
  exit 1
}
echo "base system: $((SECONDS - start)) s (log in $root.debootstrap.log)"

# The host's network as it is: its resolver, and the local certificate
# authorities it trusts (a TLS-inspecting proxy's, say), which the root's
# ca-certificates takes in when it is installed.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi

for m in proc sys dev dev/pts; do
  case $m in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    dev) mount --bind /dev "$root/dev" ;;
    dev/pts) mount --bind /dev/pts "$root/dev/pts" ;;
  esac
  mounted+=("$root/$m")
done

# A login's environment, nothing of ours.
in_root() {
  local who=$1 home=$2 command=$3
  local env=(env -i HOME="$home" USER="$who" LOGNAME="$who" TERM=dumb
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${lang:+LANG=$lang})
  if [ "$who" = root ]; then
    chroot "$root" "${env[@]}" /bin/bash -c "cd $home/korval && $command"
  else
    chroot "$root" /usr/sbin/runuser -u "$who" -- "${env[@]}" /bin/bash -c "cd $home/korval && $command"
  fi
}

# The user may use sudo without a password, as on a machine of one's own.
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  /bin/bash -c "apt-get -q update && apt-get -q install -y --no-install-recommends sudo" \
  >"$root.sudo.log" 2>&1 || {
  tail -n 20 "$root.sudo.log" >&2
  exit 1
}
chroot "$root" /usr/sbin/useradd -m -s /bin/bash "$user"
echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
chmod 440 "$root/etc/sudoers.d/$user"

# Each its own clone, with the corpus beside it.
for home in "/home/$user" /root; do
  git clone -q --no-checkout "$repo" "$root$home/korval"
  git -C "$root$home/korval" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
  if [ -d "$corpus" ]; then
    mkdir -p "$root$home/shared"
    cp -a "$corpus" "$root$home/shared/corpus"
  fi
done
[ -d "$corpus" ] || echo "no $corpus: the corpus tests will be skipped"
chroot "$root" /bin/chown -R "$user:$user" "/home/$user"

results=()
status=0
run() {
  local who=$1 home=$2 command=$3 log code=0 start=$SECONDS
  log=$root.$who.$(tr -c 'a-zA-Z0-9=.\n' _ <<<"$command")
  echo
  echo "=== $who: $command"
  in_root "$who" "$home" "$command" 2>&1 | tee "$log" || code=$?
  results+=("$who: $command: exit code $code, $((SECONDS - start)) s (log in $log)")
  [ $code -eq 0 ] || status=1
}
for who in "$user" root; do
  home=/home/$user
  [ "$who" = root ] && home=/root
  run "$who" "$home" examples/demo.sh
  run "$who" "$home" tools/test.sh
done
for value in C C.UTF-8; do
  run root /root "LANG=$value tools/test.sh --rerun build"
done

unmount_all
echo
echo "LANG: ${lang:-unset}"
printf '%s\n' "${results[@]}"
exit $status
