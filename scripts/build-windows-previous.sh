#!/usr/bin/env bash
# The Windows program in the layout of releases before 1.1, from the same source: linked against
# Tcl's and Tk's DLLs, which stand beside it with zlib1.dll and a lib/ folder of the script
# libraries. The installer's upgrade test installs it first, and the Windows benchmark measures
# it against the one-file program in the same run.
#   build-windows-previous.sh BUILD_WIN   leaves in BUILD_WIN/previous: dist/vantrel (the
#                                         portable folder) and vantrel-1.0.0-windows-x64-setup.exe
set -euo pipefail
out=$(cd "${1:?usage: build-windows-previous.sh BUILD_WIN}" && pwd)
root=$(pwd)
here=$root/scripts
version=1.0.0
prefix=$(bash "$here/build-tcltk-windows.sh" shared)
build=$out/previous
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVANTREL_TCLTK_PREFIX="$prefix" -DVANTREL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target vantrel_gui
dist=$build/dist/vantrel
rm -rf "$dist"
mkdir -p "$dist/lib" "$dist/licenses"
cp "$build/vantrel_gui.exe" "$prefix"/bin/tcl86*.dll "$prefix"/bin/tk86*.dll "$prefix/bin/zlib1.dll" \
  "$out/ffmpeg/ffmpeg.exe" "$dist/"
x86_64-w64-mingw32-strip "$dist"/*.exe "$dist"/*.dll
cp -r "$prefix/lib/tcl8.6" "$prefix/lib/tk8.6" "$dist/lib/"
rm -rf "$dist/lib/tk8.6/demos" "$dist/lib/tk8.6/images" "$dist/lib/tcl8.6/tzdata" \
  "$dist/lib/tcl8.6/msgs"
cp "$out/dist/vantrel/licenses/"* "$dist/licenses/"
cp "$out/dist/vantrel/README.txt" "$out/dist/vantrel/THIRD-PARTY-NOTICES.txt" "$dist/"
bash "$here/build-installer.sh" "$build" "$dist" "$out/icons/vantrel.ico" "$version"
