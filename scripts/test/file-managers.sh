#!/usr/bin/env bash
# Drags from the file managers people use onto the program built from source and the Linux
# download's program, each running from a folder of its own
# (tests/file_managers/drag_from_file_managers.py drives them), with a session bus and the
# accessibility bus, on a desktop of the run's own:
#   an X server with a window manager (openbox): GNOME Files, Dolphin, Thunar, Caja, Nemo,
#   PCManFM, PCManFM-Qt and Xfe, as Debian ships them;
#   with --wayland (or --wayland=sway), a Wayland compositor with XWayland, as GNOME's and KDE's
#   default sessions are: sway (wlroots), headless; with --wayland=mutter, GNOME's own, mutter,
#   headless, with PipeWire for its screen cast; with --wayland=kwin, KDE's, KWin, virtual;
#   GNOME Files, Dolphin, Thunar, Nemo and PCManFM-Qt as Wayland programs, the program an X11
#   one.
#   file-managers.sh [--wayland[=sway|mutter|kwin]] BUILD TARBALL [FILE_MANAGER...]   (the packages
#                                         of the file managers, by name, all of them unless named)
set -euo pipefail
desktop=x11
case "${1:-}" in
--wayland | --wayland=sway) desktop=sway && shift ;;
--wayland=mutter) desktop=mutter && shift ;;
--wayland=kwin) desktop=kwin && shift ;;
esac
# A loaded machine takes its time: each wait is for what it needs, up to this many seconds.
limit=180
if [ -z "${VANTREL_SESSION:-}" ]; then
  here=$(cd "$(dirname "$0")/.." && pwd)
  # shellcheck source=scripts/lib/display.sh
  . "$here/lib/display.sh"
  [ "$desktop" != x11 ] || VANTREL_SCREEN=1600x1000 private_display "$0" "$@"
  build=$(realpath "${1:?usage: file-managers.sh [--wayland] BUILD TARBALL}")
  tarball=$(realpath "${2:?usage: file-managers.sh [--wayland] BUILD TARBALL}")
  shift 2
  # A user's session, as people have one: run as root, the file managers show warnings that move
  # their views about (and sway refuses root), so the session is an ordinary user's (nobody's,
  # with a home of the run's). The checkout may lie in a folder that only its owner can enter:
  # the session takes what it runs into a folder of its own, which that user can reach.
  user=()
  temporary=${TMPDIR:-/tmp}
  if [ "$(id -u)" -eq 0 ]; then
    user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    temporary=/tmp
  fi
  work=
  # The session's services may outlive its bus (tracker still writes into the session's cache):
  # every process of the session (its environment names it) is ended before its folder goes, and
  # a folder that cannot go is reported, never taken for a failed test.
  session_processes() {
    local environ
    for environ in /proc/[0-9]*/environ; do
      grep -qzxF "VANTREL_SESSION=$work" "$environ" 2>/dev/null && basename "$(dirname "$environ")"
    done
  }
  end_session() {
    local pids until=$((SECONDS + limit))
    while pids=$(session_processes) && [ -n "$pids" ] && [ "$SECONDS" -lt "$until" ]; do
      # shellcheck disable=SC2086
      kill $pids 2>/dev/null || true
      sleep 0.2
    done
    rm -rf "$work" || echo "file-managers.sh: could not remove $work" >&2
    work=
  }
  trap '[ -z "$work" ] || end_session' EXIT
  # A session whose desktop never came up (its compositor, its X server, the programs' windows)
  # is started once more, from the start, in a new folder: that is the machine's, not a drag's.
  attempt=1
  while :; do
    work=$(mktemp -d "$temporary/vantrel file managers.XXXXXX")
    # The program built from source in a folder of its own (its settings file lies beside it), and
    # the download unpacked as a user unpacks it.
    mkdir -p "$work/source build" "$work/download" "$work/home" "$work/suite"
    cp "$build/vantrel_gui" "$work/source build/"
    tar -C "$work/download" -xJf "$tarball"
    cp "$0" "$here/../tests/file_managers/"*.py "$work/suite/"
    # The session's own folders, for the services its bus starts too (tracker, gvfs, dconf), which
    # take the bus's environment: not the caller's, which that user may not enter.
    session=(env HOME="$work/home" USER=nobody VANTREL_SESSION="$work" XDG_CONFIG_HOME="$work/config"
      XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache")
    if [ "$desktop" = x11 ]; then
      cp "$XAUTHORITY" "$work/Xauthority"
      session+=(XAUTHORITY="$work/Xauthority")
    fi
    [ ${#user[@]} -eq 0 ] || chown -R nobody:nogroup "$work"
    flag=()
    [ "$desktop" = x11 ] || flag=("--wayland=$desktop")
    code=0
    "${user[@]}" "${session[@]}" dbus-run-session -- bash "$work/suite/file-managers.sh" "${flag[@]}" \
      "$@" || code=$?
    end_session
    if [ "$code" -ne 75 ] || [ "$attempt" -ge 2 ]; then break; fi
    attempt=$((attempt + 1))
    echo "== the desktop did not come up: its session is started again"
  done
  exit "$code"
fi
work=$VANTREL_SESSION
suite=$(cd "$(dirname "$0")" && pwd)
pids=()
# Whether the desktop is up, with both programs' windows: a session that fails before that ends
# with 75, and is started again.
ready=0
# What each part printed, when the session failed.
finish() {
  local code=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "$code" -ne 0 ]; then
    for log in "$work"/*.log; do echo "--- $log"; tail -n 20 "$log"; done
    if [ "$ready" -eq 0 ]; then
      echo "file-managers.sh: the desktop did not come up (exit $code)" >&2
      exit 75
    fi
  fi
}
trap finish EXIT
# Waits until the command succeeds, up to the limit; fails saying what it waited for.
wait_until() {
  local what=$1 until=$((SECONDS + limit))
  shift
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$until" ]; then
      echo "file-managers.sh: gave up after $limit s waiting for $what" >&2
      return 1
    fi
    sleep 0.2
  done
}
# Once the compositor has written its displays (WAYLAND_DISPLAY, DISPLAY and what else VARS
# name) to $work/displays: takes them, waits for XWayland, and says which compositor runs.
#   compositor_up NAME PACKAGE VAR...
compositor_up() {
  local name=$1 package=$2
  shift 2
  wait_until "$name to start, with XWayland" test -s "$work/displays"
  read -r "$@" <"$work/displays"
  export "$@"
  wait_until "XWayland to answer" xprop -root
  echo "== $name $(dpkg-query -W -f='${Version}' "$package"), Wayland display $WAYLAND_DISPLAY, XWayland $DISPLAY"
}
# A desktop session's accessibility, which the file managers' views tell their items by.
export NO_AT_BRIDGE=0 GTK_MODULES=gail:atk-bridge QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Without a graphics card, GTK 4 draws each frame through OpenGL in software (llvmpipe) in full:
# on a loaded machine GNOME Files' "Loading…" spinner alone then keeps its main loop busy, and its
# folder does not load for minutes. Its Cairo renderer draws only what changed, as GTK 3 does.
export GSK_RENDERER=cairo
export LANG=C.UTF-8 XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
if [ "$desktop" = sway ]; then
  export XDG_RUNTIME_DIR=$work/runtime WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  # sway's own defaults (focus follows the mouse among them), but every window floating where it
  # is put, without borders, and the names of its displays written down.
  cat >"$work/sway.conf" <<EOF
output HEADLESS-1 resolution 1600x1000 position 0 0
xwayland force
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
for_window [class=".*"] floating enable
exec sh -c 'echo "\$WAYLAND_DISPLAY \$DISPLAY" > "$work/displays.tmp" && mv "$work/displays.tmp" "$work/displays"'
EOF
  sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  pids+=($!)
  compositor_up sway sway WAYLAND_DISPLAY DISPLAY
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
  export SWAYSOCK
elif [ "$desktop" = mutter ]; then
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  # The screen cast's frames go through PipeWire, whose streams WirePlumber links.
  pipewire >"$work/pipewire.log" 2>&1 &
  pids+=($!)
  wait_until "PipeWire to start" test -S "$XDG_RUNTIME_DIR/pipewire-0"
  wireplumber >"$work/wireplumber.log" 2>&1 &
  pids+=($!)
  # mutter starts the command once it is up, with its displays in the environment.
  mutter --headless --wayland --virtual-monitor 1600x1000 -- sh -c \
    'echo "$WAYLAND_DISPLAY $DISPLAY $XAUTHORITY" > "$0.tmp" && mv "$0.tmp" "$0" && exec tail -f /dev/null --pid="$PPID"' \
    "$work/displays" >"$work/mutter.log" 2>&1 &
  pids+=($!)
  compositor_up mutter mutter WAYLAND_DISPLAY DISPLAY XAUTHORITY
elif [ "$desktop" = kwin ]; then
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  # Its fake input and its screenshots, which a test session drives it by, are handed out
  # without asking; no window gets a frame.
  export KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1
  mkdir -p "$XDG_CONFIG_HOME"
  printf '%s\n' '[General]' 'count=1' 'rules=1' '' '[1]' 'Description=no frames' 'noborder=true' \
    'noborderrule=2' >"$XDG_CONFIG_HOME/kwinrulesrc"
  # Debian's KWin carries a file capability (to raise its limits) that an ordinary user's
  # session in a container may not be granted: a copy of it runs without.
  cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
  # The session's command, started once KWin is up with its displays in the environment.
  printf '%s\n' '#!/bin/sh' 'echo "$WAYLAND_DISPLAY $DISPLAY" > "$1.tmp" && mv "$1.tmp" "$1"' \
    'exec tail -f /dev/null --pid="$PPID"' >"$work/kwin-session.sh"
  "$work/kwin_wayland" --virtual --xwayland --width 1600 --height 1000 \
    --exit-with-session "sh \"$work/kwin-session.sh\" \"$work/displays\"" >"$work/kwin.log" 2>&1 &
  pids+=($!)
  compositor_up KWin kwin-wayland WAYLAND_DISPLAY DISPLAY
else
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
pids+=($!)
# Each program answers `send` once its window is up; the second is started once the first is
# (two that register their names at once may leave one unnamed).
programs_up() {
  [ "$(echo 'puts [llength [lsearch -all [winfo interps] vantrel*]]; exit' | wish)" = "$1" ]
}
count=0
for program in "source build/vantrel_gui" "download/vantrel/vantrel_gui"; do
  "$work/$program" >"$work/${program%%/*}.log" 2>&1 &
  pids+=($!)
  count=$((count + 1))
  if ! wait_until "the window of $program" programs_up "$count"; then
    # Whose X server it is: its window manager names itself.
    echo 'puts "the applications: [winfo interps]"; exit' | wish
    manager=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{print $NF}') &&
      xprop -id "$manager" _NET_WM_NAME || true
    exit 1
  fi
done
ready=1
VANTREL_FM_SHOTS=${VANTREL_FM_SHOTS:-} PYTHONPATH=$suite /usr/bin/python3 "$suite/drag_from_file_managers.py" "$desktop" "$work" \
  vantrel "vantrel #2" -- "$@"
