#!/usr/bin/env bash
# The window as screen readers meet it on Linux, in a session of the test's own: a session bus,
# the accessibility bus, an X server. Through the bus's own client library (pyatspi): with the
# desktop's accessibility on, the tree, the focus as Tab moves, the fields set and the merge
# pressed through the bus (tests/a11y/screen_readers_test.py); with it off, the program is not on
# the bus and has loaded none of its libraries. Through Orca, the desktop's screen reader: what it
# says as Tab goes through the window and a merge is made by keyboard alone
# (tests/a11y/orca_test.py).
#   screen_readers_test.sh PROGRAM [pyatspi|orca]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VANTREL_SESSION:-}" ]; then
  # shellcheck source=scripts/lib/display.sh
  . "$here/../../scripts/lib/display.sh"
  private_display "$0" "$@"
  program=$(realpath "${1:?usage: screen_readers_test.sh PROGRAM [pyatspi|orca]}")
  work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel screen readers.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  VANTREL_SESSION=$work HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime \
    dbus-run-session -- bash "$0" "$program" "${2:-pyatspi}"
  exit
fi
work=$VANTREL_SESSION
program=$1
client=$2
mkdir -p "$work/home" -m 0700 "$work/runtime"
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
pids+=($!)
status() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$1" "variant:boolean:$2"
}
# The bus comes up in its own time.
for _ in $(seq 600); do
  status IsEnabled false >/dev/null 2>&1 && break
  sleep 0.1
done
# The program in a folder of its own (its settings file lies beside it), with the media to merge,
# named in Chinese and with an emoji.
mkdir -p "$work/program" "$work/media 音视频" "$work/输出 😀"
cp "$program" "$work/program/vantrel_gui"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=1" -c:a aac \
  "$work/media 音视频/音轨 😀.m4a"
ffmpeg -loglevel error -f lavfi -i "testsrc=size=160x120:rate=10:duration=1" -c:v mpeg4 \
  "$work/media 音视频/画面 #1.mp4"
test=screen_readers_test.py
[ "$client" != orca ] || test=orca_test.py
PYTHONPATH=$here /usr/bin/python3 "$here/$test" "$work/program/vantrel_gui" "$work"
