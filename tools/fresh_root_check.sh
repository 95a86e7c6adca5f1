#!/usr/bin/env bash
# Runs the README's two commands on a fresh machine: a minimal Debian 12 root
# made with debootstrap, a clean clone of the committed HEAD in it and the
# shared folder beside the clone, as a new user would have them. Prints the
# time and the result of each command. Run by hand, as root: it downloads the
# base system and every package the commands install.
# Usage: tools/fresh_root_check.sh [ROOT]   (default /tmp/korval-fresh-root;
# an existing ROOT is removed first; the new one stays for a look inside)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/tmp/korval-fresh-root}
mirror=${KORVAL_MIRROR:-http://deb.debian.org/debian}
shared=$(cd "$repo/.." && pwd)/shared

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

home=$root/root
git clone -q --no-checkout "$repo" "$home/korval"
git -C "$home/korval" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
if [ -d "$shared" ]; then
  cp -a "$shared/." "$home/shared"
else
  echo "no $shared: the corpus tests will be skipped"
fi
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

# A login shell's environment, nothing of ours.
in_root() {
  env -i HOME=/root TERM=dumb LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    chroot "$root" /bin/bash -c "cd /root/korval && $1"
}

results=()
status=0
for command in examples/demo.sh tools/test.sh; do
  echo
  echo "=== $command"
  start=$SECONDS
  code=0
  in_root "$command" 2>&1 | tee "$root.$(basename "$command").log" || code=$?
  results+=("$command: exit code $code, $((SECONDS - start)) s")
  [ $code -eq 0 ] || status=1
done

unmount_all
echo
printf '%s\n' "${results[@]}"
exit $status
