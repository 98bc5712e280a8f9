#!/usr/bin/env bash
# The Windows build's speed under Wine, each figure against its target: start-up and memory of
# vantrel_gui.exe against wish86.exe of the same Tcl/Tk build running a script that builds the
# same window and icon (interleaved runs, both from a copy of the portable folder with the same
# DLLs); then a merge through the window against the same ffmpeg.exe command run directly, with
# the program's own CPU during the merge.
#   bench-windows.sh [BUILD_WIN [LINUX_BUILD]]   (make bench-windows; builds what is missing)
set -euo pipefail
out=${1:-build-win}
linux=${2:-build}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash "$0" "$@"
fi
[ -f "$out/dist/vantrel/vantrel_gui.exe" ] || bash scripts/build-windows.sh "$out" ON
out=$(cd "$out" && pwd)
prefix=$(sed -n 's/^VANTREL_TCLTK_PREFIX:[A-Z]*=//p' "$out/CMakeCache.txt")
folder=$out/bench/vantrel
rm -rf "$out/bench" && mkdir -p "$out/bench"
cp -r "$out/dist/vantrel" "$folder"
cp "$prefix"/bin/wish86*.exe "$folder/"
wish=$(cd "$folder" && ls wish86*.exe | head -1)
# shellcheck source=scripts/wine-session.sh
. scripts/wine-session.sh
wine_prefix "$out"
wine_server_start
trap 'wineserver -k || true' EXIT
set_wine_dpi 96
# wish takes its script libraries from the folder, as the program does.
export TCL_LIBRARY
TCL_LIBRARY=$(winepath -w "$folder/lib/tcl8.6")
TK_LIBRARY=$(winepath -w "$folder/lib/tk8.6")
export TK_LIBRARY
icons=()
for size in 16 32 48 64 128; do icons+=("$(winepath -w "$out/icons/vantrel-$size.png")"); done
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BENCH=ON >/dev/null
cmake --build "$linux" --target startup_bench merge_bench >/dev/null
cmake -S . -B "$out" -DVANTREL_BENCH=ON >/dev/null
cmake --build "$out" --target merge_bench >/dev/null
cp "$out/bench/merge_bench.exe" "$folder/"
echo "== Windows start-up under Wine"
"$linux/bench/startup_bench" 7 --app wine "$folder/vantrel_gui.exe" \
  --reference wine "$folder/$wish" "$(winepath -w bench/reference_window.tcl)" "${icons[@]}" \
  --no-idle

echo
echo "== Windows merge under Wine (the bundled ffmpeg.exe, found on PATH by the window and directly)"
media=$out/bench-media
"$linux/bench/merge_bench" media "$media" 0
WINEPATH=$(winepath -w "$folder") wine "$folder/merge_bench.exe" merge "$(winepath -w "$media")" 6
