#!/usr/bin/env bash
# The Windows build's speed under Wine, each figure against its target: start-up and memory of
# the one-file vantrel_gui.exe against wish86.exe of the same Tcl/Tk (its DLLs) running a script
# that builds the same window and icon, and against the earlier layout of the program (linked to
# those DLLs, its script library in lib/; release/windows-previous.sh), interleaved runs; then a
# merge through the window against the same ffmpeg.exe command run directly, with the program's
# own CPU during the merge. The benchmarks are built in folders of their own (BUILD_WIN-bench,
# and LINUX_BUILD for the Linux side), never in the release's.
#   windows.sh [BUILD_WIN [LINUX_BUILD]]   (make bench-windows; builds what is missing)
set -euo pipefail
out=${1:-build-win}
linux=${2:-build-bench}
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in common display wine; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
private_display "$0" "$@"
[ -f "$out/dist/vantrel/vantrel_gui.exe" ] || bash "$here/release/windows.sh" "$out" ON
[ -f "$out/previous/dist/vantrel/vantrel_gui.exe" ] || bash "$here/release/windows-previous.sh" "$out"
out=$(cd "$out" && pwd)
bench=$out-bench
shared=$(bash "$here/deps/tcltk-windows.sh" shared)
static=$(bash "$here/deps/tcltk-windows.sh" static)
folder=$bench/run/vantrel
earlier=$bench/run/earlier
rm -rf "$bench/run" && mkdir -p "$bench/run"
cp -r "$out/dist/vantrel" "$folder"
cp -r "$out/previous/dist/vantrel" "$earlier"
# wish beside the DLLs it was built with, taking its script libraries from the same lib/ folder as
# the earlier layout of the program does.
cp "$shared"/bin/wish86*.exe "$earlier/"
wish=$(cd "$earlier" && ls wish86*.exe | head -1)
wine_prefix "$out"
wine_server_start
trap 'wineserver -k || true' EXIT
set_wine_dpi 96
tcl_library=$(winepath -w "$earlier/lib/tcl8.6")
tk_library=$(winepath -w "$earlier/lib/tk8.6")
icons=()
for size in 16 32 48 64 128; do icons+=("$(winepath -w "$out/icons/vantrel-$size.png")"); done
cmake -S "$vantrel_root" -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BENCH=ON >/dev/null
cmake --build "$linux" -j"$vantrel_jobs" --target startup_bench merge_bench >/dev/null
cmake -S "$vantrel_root" -B "$bench/build" -DCMAKE_TOOLCHAIN_FILE="$vantrel_root/cmake/mingw-w64.cmake" \
  -DVANTREL_TCLTK_PREFIX="$static" -DVANTREL_TESTS=OFF -DVANTREL_BENCH=ON -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_TCL_LIBRARY_UNUSED="$tcl_library_unused" >/dev/null
cmake --build "$bench/build" -j"$vantrel_jobs" --target merge_bench >/dev/null
cp "$bench/build/bench/merge_bench.exe" "$folder/"
echo "== Windows start-up under Wine"
"$linux/bench/startup_bench" 7 --app wine "$folder/vantrel_gui.exe" \
  --reference env TCL_LIBRARY="$tcl_library" TK_LIBRARY="$tk_library" wine "$earlier/$wish" \
  -encoding utf-8 "$(winepath -w "$vantrel_root/bench/reference_window.tcl")" "${icons[@]}" \
  --other "earlier release" 1.05 wine "$earlier/vantrel_gui.exe" --no-idle

echo
echo "== Windows merge under Wine (the bundled ffmpeg.exe, found on PATH by the window and directly)"
media=$bench/run/media
"$linux/bench/merge_bench" media "$media" 0
WINEPATH=$(winepath -w "$folder") wine "$folder/merge_bench.exe" merge "$(winepath -w "$media")" 6
