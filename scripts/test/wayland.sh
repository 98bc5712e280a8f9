#!/usr/bin/env bash
# The drags from the file managers on each Wayland compositor people's desktops run (sway,
# GNOME's mutter and KDE's KWin), each in a session of its own (scripts/test/file-managers.sh
# --wayland=NAME), side by side: a drag spends most of its time waiting for a toolkit, not on
# the processor. Each one is started once the one before has its compositor and XWayland up, as
# two X servers that look for a free display at once may pick the same. Prints each session's
# output once it ends, and fails when one of them failed, naming it (and showing the end of its
# output again, last).
#   wayland.sh BUILD TARBALL [FILE_MANAGER...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: wayland.sh BUILD TARBALL [FILE_MANAGER...]}
tarball=${2:?usage: wayland.sh BUILD TARBALL [FILE_MANAGER...]}
shift 2
logs=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-wayland.XXXXXX")
declare -A pid=()
# mutter first: it takes the first display number it finds free, and one that another compositor
# has just taken may look free to it.
compositors=(mutter sway kwin)
stop() {
  for name in "${!pid[@]}"; do kill -- "-${pid[$name]}" 2>/dev/null || true; done
  rm -rf "$logs"
}
trap stop EXIT
for name in "${compositors[@]}"; do
  setsid bash "$here/file-managers.sh" "--wayland=$name" "$build" "$tarball" "$@" \
    >"$logs/$name.log" 2>&1 &
  pid[$name]=$!
  # Its own line comes once XWayland answers; a session that ended before it has failed.
  until grep -qs "^== .* XWayland :" "$logs/$name.log"; do
    kill -0 "${pid[$name]}" 2>/dev/null || break
    sleep 0.5
  done
done
failed=()
for name in "${compositors[@]}"; do
  code=0
  wait "${pid[$name]}" || code=$?
  unset "pid[$name]"
  echo "=== the drags on $name (exit $code)"
  cat "$logs/$name.log"
  [ "$code" -eq 0 ] || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  # The end of each failed session's output once more, last, where a short view of the log shows it.
  for name in "${failed[@]}"; do
    echo "=== the end of the drags on $name"
    tail -n 40 "$logs/$name.log"
  done
  echo "wayland.sh: the drags failed on: ${failed[*]}" >&2
  exit 1
fi
echo "== the drags passed on every compositor: ${compositors[*]}"
