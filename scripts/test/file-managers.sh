#!/usr/bin/env bash
# Drags from the file managers people use (GNOME Files, Dolphin, Thunar, Caja, Nemo, PCManFM and
# PCManFM-Qt, as Debian ships them) onto the program built from source and the Linux download's
# program, each running from a folder of its own, on an X server of the run's own with a window
# manager (openbox), a session bus and the accessibility bus
# (tests/file_managers/drag_from_file_managers.py drives them).
#   file-managers.sh BUILD TARBALL [FILE_MANAGER...]   (the packages of the file managers, by
#                                                      name, all of them unless named)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in common display; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
VANTREL_SCREEN=1600x1000 private_display "$0" "$@"
build=$(realpath "${1:?usage: file-managers.sh BUILD TARBALL}")
tarball=$(realpath "${2:?usage: file-managers.sh BUILD TARBALL}")
shift 2
if [ -z "${VANTREL_SESSION:-}" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel file managers.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  # The program built from source in a folder of its own (its settings file lies beside it), and
  # the download unpacked as a user unpacks it.
  mkdir -p "$work/source build" "$work/download" "$work/home"
  cp "$build/vantrel_gui" "$work/source build/"
  tar -C "$work/download" -xJf "$tarball"
  cp "$XAUTHORITY" "$work/Xauthority"
  # A user's session, as people have one: run as root, the file managers show warnings that move
  # their views about, so the session is an ordinary user's (nobody's, with a home of the run's).
  user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$work"
    user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  code=0
  "${user[@]}" env HOME="$work/home" USER=nobody XAUTHORITY="$work/Xauthority" VANTREL_SESSION="$work" \
    dbus-run-session -- bash "$0" "$build" "$tarball" "$@" || code=$?
  exit "$code"
fi
work=$VANTREL_SESSION
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap finish EXIT
# A desktop session's accessibility, which the file managers' views tell their items by.
export NO_AT_BRIDGE=0 GTK_MODULES=gail:atk-bridge QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export LANG=C.UTF-8 XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
pids+=($!)
"$work/source build/vantrel_gui" >"$work/source-build.log" 2>&1 &
pids+=($!)
"$work/download/vantrel/vantrel_gui" >"$work/download.log" 2>&1 &
pids+=($!)
# Both programs answer `send` once their windows are up.
for _ in $(seq 100); do
  [ "$(echo 'puts [llength [lsearch -all [winfo interps] vantrel*]]; exit' | wish)" = 2 ] && break
  sleep 0.2
done
code=0
/usr/bin/python3 "$vantrel_root/tests/file_managers/drag_from_file_managers.py" "$work" \
  vantrel "vantrel #2" -- "$@" || code=$?
if [ "$code" -ne 0 ]; then
  for log in "$work"/*.log; do echo "--- $log"; tail -n 20 "$log"; done
fi
exit "$code"
