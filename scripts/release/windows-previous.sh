#!/usr/bin/env bash
# The layouts of the earlier Windows releases, which the installer's test upgrades from, made from
# this source (after release/windows.sh):
#   1.0.0  linked against Tcl's and Tk's DLLs, which stand beside the program with zlib1.dll and
#          a lib/ folder of the script libraries; the Windows benchmark also measures it against
#          the one-file program in the same run
#   1.1.0, 1.2.0
#          the one-file program beside ffmpeg.exe, the notices and the licences: the same names as
#          this release, with that version in the installer and the notices, and a program file of
#          another content standing in for that release's ffmpeg.exe, so that an upgrade shows
#          that every file was replaced
#   windows-previous.sh BUILD_WIN   leaves in BUILD_WIN/previous: dist/vantrel (1.0.0's
#                                         portable folder), vantrel-1.0.0-windows-x64-setup.exe,
#                                         and for 1.1.0 and 1.2.0 dist-VERSION/vantrel and
#                                         vantrel-VERSION-windows-x64-setup.exe
set -euo pipefail
out=$(cd "${1:?usage: windows-previous.sh BUILD_WIN}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
. "$here/lib/common.sh"
root=$vantrel_root
version=1.0.0
prefix=$(bash "$here/deps/tcltk-windows.sh" shared)
build=$out/previous
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVANTREL_TCLTK_PREFIX="$prefix" -DVANTREL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$vantrel_jobs" --target vantrel_gui
dist=$build/dist/vantrel
rm -rf "$dist"
mkdir -p "$dist/lib" "$dist/licenses"
cp "$build/vantrel_gui.exe" "$prefix"/bin/tcl86*.dll "$prefix"/bin/tk86*.dll "$prefix/bin/zlib1.dll" \
  "$out/ffmpeg/windows-x64/ffmpeg.exe" "$dist/"
x86_64-w64-mingw32-strip "$dist"/*.exe "$dist"/*.dll
cp -r "$prefix/lib/tcl8.6" "$prefix/lib/tk8.6" "$dist/lib/"
for unused in $tcl_library_unused; do rm -rf "${dist:?}/lib/$unused"; done
cp "$out/dist/vantrel/licenses/"* "$dist/licenses/"
cp "$out/dist/vantrel/README.txt" "$out/dist/vantrel/THIRD-PARTY-NOTICES.txt" "$dist/"
bash "$here/release/installer.sh" "$build" "$dist" "$out/icons/vantrel.ico" "$version"

# 1.1.0 and 1.2.0: this release's files under each one's name.
for earlier_version in 1.1.0 1.2.0; do
  earlier=$build/dist-$earlier_version/vantrel
  rm -rf "$earlier"
  mkdir -p "$(dirname "$earlier")"
  cp -r "$out/dist/vantrel" "$earlier"
  cp "$out/tests/test_child.exe" "$earlier/ffmpeg.exe"
  sed -i "s/$vantrel_version/$earlier_version/g" "$earlier/README.txt" "$earlier/THIRD-PARTY-NOTICES.txt"
  bash "$here/release/installer.sh" "$build" "$earlier" "$out/icons/vantrel.ico" "$earlier_version"
done
