#!/usr/bin/env bash
# The carried tkdnd loads, and a drag from another program reaches the field, where the kernel
# refuses executable memory files (vm.memfd_noexec = 2, Linux 6.3 and later), set in a process
# namespace of the test's own. Setting it needs root (or sudo without a password): without, the
# test says so and counts as skipped (77), never as passed.
#   memfd_noexec_test.sh GUI_TESTS
set -euo pipefail
gui_tests=$1
[ -e /proc/sys/vm/memfd_noexec ] ||
  { echo "this kernel ($(uname -r)) has no vm.memfd_noexec (Linux before 6.3): nothing to test" >&2; exit 1; }
# The setting is read and written through /proc for the process namespace of the one that reads
# or writes it, whatever namespace /proc was mounted in (a chroot has no mount of its own to change).
namespace=(unshare --pid --fork)
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null ||
    { echo "skipped: setting vm.memfd_noexec needs root or sudo without a password" >&2; exit 77; }
  namespace=(sudo -n --preserve-env=PATH "${namespace[@]}")
fi
"${namespace[@]}" sh -c '
  echo 2 >/proc/sys/vm/memfd_noexec || exit 1
  echo "vm.memfd_noexec = $(cat /proc/sys/vm/memfd_noexec) in this namespace"
  [ "$(cat /proc/sys/vm/memfd_noexec)" = 2 ] || exit 1
  exec "$0" --gtest_filter=Drops.ADragFromAnotherProgramReachesATkdndLoadedFromMemory
' "$gui_tests"
