#!/usr/bin/env bash
# The Windows build's speed under Wine, each figure against its target: start-up and memory of
# the one-file vantrel_gui.exe against wish86.exe of the same Tcl/Tk (its DLLs) running a script
# that builds the same window and icon, and against the earlier layout of the program (linked to
# those DLLs, its script library in lib/; scripts/build-windows-previous.sh), interleaved runs;
# then a merge through the window against the same ffmpeg.exe command run directly, with the
# program's own CPU during the merge.
#   bench-windows.sh [BUILD_WIN [LINUX_BUILD]]   (make bench-windows; builds what is missing)
set -euo pipefail
out=${1:-build-win}
linux=${2:-build}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash "$0" "$@"
fi
[ -f "$out/dist/vantrel/vantrel_gui.exe" ] || bash scripts/build-windows.sh "$out" ON
[ -f "$out/previous/dist/vantrel/vantrel_gui.exe" ] || bash scripts/build-windows-previous.sh "$out"
out=$(cd "$out" && pwd)
shared=$(bash scripts/build-tcltk-windows.sh shared)
folder=$out/bench/vantrel
earlier=$out/bench/earlier
rm -rf "$out/bench" && mkdir -p "$out/bench"
cp -r "$out/dist/vantrel" "$folder"
cp -r "$out/previous/dist/vantrel" "$earlier"
# wish beside the DLLs it was built with, taking its script libraries from the same lib/ folder as
# the earlier layout of the program does.
cp "$shared"/bin/wish86*.exe "$earlier/"
wish=$(cd "$earlier" && ls wish86*.exe | head -1)
# shellcheck source=scripts/wine-session.sh
. scripts/wine-session.sh
wine_prefix "$out"
wine_server_start
trap 'wineserver -k || true' EXIT
set_wine_dpi 96
tcl_library=$(winepath -w "$earlier/lib/tcl8.6")
tk_library=$(winepath -w "$earlier/lib/tk8.6")
icons=()
for size in 16 32 48 64 128; do icons+=("$(winepath -w "$out/icons/vantrel-$size.png")"); done
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BENCH=ON >/dev/null
cmake --build "$linux" --target startup_bench merge_bench >/dev/null
cmake -S . -B "$out" -DVANTREL_BENCH=ON >/dev/null
cmake --build "$out" --target merge_bench >/dev/null
cp "$out/bench/merge_bench.exe" "$folder/"
echo "== Windows start-up under Wine"
"$linux/bench/startup_bench" 7 --app wine "$folder/vantrel_gui.exe" \
  --reference env TCL_LIBRARY="$tcl_library" TK_LIBRARY="$tk_library" wine "$earlier/$wish" \
  -encoding utf-8 "$(winepath -w bench/reference_window.tcl)" "${icons[@]}" \
  --other "earlier release" 1.05 wine "$earlier/vantrel_gui.exe" --no-idle

echo
echo "== Windows merge under Wine (the bundled ffmpeg.exe, found on PATH by the window and directly)"
media=$out/bench-media
"$linux/bench/merge_bench" media "$media" 0
WINEPATH=$(winepath -w "$folder") wine "$folder/merge_bench.exe" merge "$(winepath -w "$media")" 6
