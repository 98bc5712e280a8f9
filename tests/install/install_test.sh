#!/usr/bin/env bash
# Installs the program into fresh prefixes as a user would (`make install PREFIX=...` and `cmake
# --install`), checks the desktop entry and the AppStream file with the desktop's own validators,
# starts the installed program from its desktop entry and looks at its window and icon, then
# uninstalls and checks that exactly what was there before is left.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
# The tools print names in the locale's encoding; the checks below compare UTF-8 text.
export LC_ALL=C.UTF-8
src=$1
build=$2
work=$(mktemp -d)
# An X server of the test's own, never the display of the person who runs it.
exec {xvfb_ready}< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x800x24 -dpi 96 2>/dev/null &
  echo "pid $!")
read -r _ xvfb <&"$xvfb_ready"
read -r display <&"$xvfb_ready"
export DISPLAY=:$display
unset XAUTHORITY
trap 'kill "${program:-}" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A prefix that already holds another program's files, which must survive; spaces and Chinese in
# its path, which the desktop entry must quote.
by_make="$work/前缀 with space/.local"
by_cmake="$work/by cmake"
for prefix in "$by_make" "$by_cmake"; do
  mkdir -p "$prefix/share/applications" "$prefix/share/icons/hicolor/48x48/apps"
  echo "[Desktop Entry]" >"$prefix/share/applications/other.desktop"
  echo "icon" >"$prefix/share/icons/hicolor/48x48/apps/other.png"
done
(cd "$by_make" && find . | sort) >"$work/before"

# The Makefile's own install, without rebuilding (the build is what the tests run on).
make -C "$src" -o build -o setup install BUILD="$build" PREFIX="$by_make" >"$work/make.log"
cmake --install "$build" --prefix "$by_cmake" >"$work/cmake.log"

# Both ways give the same files with the same content, but for the prefix in the entry's Exec.
(cd "$by_make" && find . -type f | sort) >"$work/make.files"
(cd "$by_cmake" && find . -type f | sort) >"$work/cmake.files"
diff "$work/make.files" "$work/cmake.files" || fail "make install and cmake --install differ"

desktop=$(ls "$by_make"/share/applications/*.Vantrel.desktop)
metainfo=$(ls "$by_make"/share/metainfo/*.metainfo.xml)
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

grep -qx 'Name=Vantrel' "$desktop" || fail "no Name"
grep -qx 'Name\[zh_CN\]=Vantrel 音视频合并' "$desktop" || fail "no Chinese name"
grep -qx 'Categories=AudioVideo;Video;' "$desktop" || fail "categories"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "\"$by_make/lib/vantrel/vantrel_gui\"" ] || fail "Exec is $exec_line"
[ -x "$by_make/lib/vantrel/vantrel_gui" ] || fail "the program is not where Exec says"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256; do
  png="$by_make/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "no $size icon"
  file_size=$(identify -format '%wx%h' "$png")
  [ "$file_size" = "${size}x${size}" ] || fail "$png is $file_size"
done
[ -f "$by_make/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "the AppStream file does not name the desktop entry"
# shellcheck source=scripts/lib/common.sh
. "$src/scripts/lib/common.sh"
grep -q "<release version=\"$vantrel_version\"" "$metainfo" || fail "the AppStream file has another version"

# Started as the desktop starts it: the window comes up with the program's icon for the panel.
program_path=${exec_line#\"}
program_path=${program_path%\"}
"$program_path" &
program=$!
# The X server is the test's own: the program it started owns every window of the class.
window=$(timeout 20 xdotool search --sync --class '^Vantrel$' | head -n 1) || true
[ -n "$window" ] || fail "no window of the class Vantrel"
title=$(xprop -id "$window" _NET_WM_NAME)
[ "$title" = '_NET_WM_NAME(UTF8_STRING) = "Vantrel - 音视频合并"' ] || fail "the window's title: $title"
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
for size in 16 32 48 64 128; do
  case $icons in *"Icon ($size x $size)"*) ;; *) fail "no $size icon on the window: $icons" ;; esac
done
wm_class=$(xprop -id "$window" WM_CLASS)
[ "$wm_class" = 'WM_CLASS(STRING) = "vantrel", "Vantrel"' ] || fail "the window's class: $wm_class"
grep -qx 'StartupWMClass=Vantrel' "$desktop" || fail "StartupWMClass"
kill "$program"
wait "$program" 2>/dev/null || true
program=

# The program wrote its settings beside itself; uninstall leaves them and everything not its own.
echo '{"outdir": "/x"}' >"$by_make/lib/vantrel/vantrel_gui_config.json"
make -C "$src" uninstall PREFIX="$by_make" >"$work/uninstall.log"
(cd "$by_make" && find . | sort) >"$work/after"
{ printf '%s\n' ./lib ./lib/vantrel ./lib/vantrel/vantrel_gui_config.json; cat "$work/before"; } |
  sort >"$work/expected"
diff "$work/expected" "$work/after" || fail "uninstall left or removed something else"
rm "$by_make/lib/vantrel/vantrel_gui_config.json"
cmake -DPREFIX="$by_cmake" -P "$src/cmake/uninstall.cmake" >/dev/null
(cd "$by_cmake" && find . | sort) >"$work/after-cmake"
diff "$work/before" "$work/after-cmake" || fail "uninstall of the cmake install"
echo "install, start from the desktop entry, uninstall: all as expected"
