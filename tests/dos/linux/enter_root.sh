# Sourced by the tests that run an extractor in a root of their own: sets
# `enter` to the command that enters a root with chroot, or skips the test
# (77) where chroot cannot be entered.
if [ "$(id -u)" -eq 0 ]; then
  enter=(chroot)
elif unshare -r true 2>/dev/null; then
  enter=(unshare -r chroot)
else
  echo "skipped: chroot needs root or a user namespace, and there is neither"
  exit 77
fi
