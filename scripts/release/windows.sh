#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64: Tcl/Tk 8.6 and FFmpeg 7.1 from Debian's own
# source packages (both cached outside the checkout, keyed by what they were built from), then
# vantrel_gui.exe and its tests, then the release:
#   $out/dist/vantrel                              the portable folder, ffmpeg.exe included
#   $out/vantrel-VERSION-windows-x64.zip           that folder as one zip
#   $out/vantrel-VERSION-ffmpeg-source.tar.xz      FFmpeg's corresponding source, as the LGPL asks,
#                                                  from which ffmpeg.exe was built (deps/ffmpeg.sh)
#   $out/vantrel-VERSION-windows-x64-setup.exe     the per-user installer of the same folder
#   $out/SHA256SUMS                                the three downloads' SHA-256
#   $out/BUILDINFO                                 the commit, the system and its packages, the
#                                                  sources
#
# The release is reproducible: the same commit gives the same bytes of all five files (the two
# programs, the zip, the installer and the source archive) in any folder, with any cache, at any
# time, under any user, host name, locale and umask, with any number of jobs, built with the same
# toolchain (BUILDINFO names it). Where a time is needed it is the last commit's
# (SOURCE_DATE_EPOCH, unless given); archives are written from sorted lists, with that time in
# UTC, fixed owners and fixed permissions.
#   windows.sh [OUT [TESTS]]   (OUT is build-win unless named; TESTS ON builds the tests too)
set -euo pipefail
out=${1:-build-win}
tests=${2:-ON}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
for lib in common archive; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
export VANTREL_CACHE=$vantrel_cache VANTREL_CACHE_LOG=$out/cache-entries.txt
: >"$VANTREL_CACHE_LOG"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$vantrel_root" log -1 --format=%ct)}
export TZ=UTC LC_ALL=C

bash "$here/setup.sh" windows

# Tcl/Tk and FFmpeg from Debian's source packages, each built once and cached. Tcl/Tk is linked
# into the program, its script library with it; FFmpeg is built from its own source archive.
prefix=$(bash "$here/deps/tcltk-windows.sh" static)
bash "$here/deps/ffmpeg.sh" "$out/ffmpeg" windows-x64

# The tests run under Wine in a prefix of the build's own (test/windows.sh makes it).
emulator="bash;$here/test/wine-run.sh;$out/wineprefix"
cmake -S "$vantrel_root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$vantrel_root/cmake/mingw-w64.cmake" \
  -DVANTREL_TCLTK_PREFIX="$prefix" -DVANTREL_TESTS="$tests" -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_TCL_LIBRARY_UNUSED="$tcl_library_unused" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" >/dev/null
cmake --build "$out" -j"$vantrel_jobs"

version=$vantrel_version
dist=$out/dist/vantrel
rm -rf "$dist"
mkdir -p "$dist/licenses"
cp "$out/vantrel_gui.exe" "$out/ffmpeg/windows-x64/ffmpeg.exe" "$dist/"
# One file a call: strip given several resets the program's file alignment (see CMakeLists.txt).
# ffmpeg.exe comes stripped. strip writes the time into the header unless SOURCE_DATE_EPOCH names
# one: none, as the linker.
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip "$dist/vantrel_gui.exe"

# The licences of what the release carries, and a notice naming each component.
ffmpeg_package=$(sed -n 's/^ffmpeg //p' "$out/ffmpeg/VERSION")
ffmpeg_version=${ffmpeg_package#*:}
ffmpeg_version=${ffmpeg_version%%-*}
ffmpeg_zlib=$(sed -n 's/^zlib //p' "$out/ffmpeg/VERSION")
ffmpeg_bzip2=$(sed -n 's/^bzip2 //p' "$out/ffmpeg/VERSION")
tcltk_version=$(cat "$prefix/notices/tcltk-version")
ffmpeg_suite=$(suite_name "$(pinned ffmpeg 1)")
tcltk_suite=$(suite_name "$(pinned tcl8.6 1)")
tcl_package=$(pinned tcl8.6 4) tk_package=$(pinned tk8.6 4)
zlib_version=$(cat "$prefix/notices/zlib-version")
json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
mingw_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
cp "$out/ffmpeg/licenses/FFmpeg-LGPL-2.1.txt" "$out/ffmpeg/licenses/bzip2.txt" \
  "$out/ffmpeg/licenses/zlib.txt" "$dist/licenses/"
cp "$prefix/notices/Tcl-license.terms" "$prefix/notices/Tk-license.terms" "$dist/licenses/"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$dist/licenses/nlohmann-json-MIT.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dist/licenses/mingw-w64-runtime.txt"
cat >"$dist/THIRD-PARTY-NOTICES.txt" <<NOTICE
Vantrel $version for Windows carries these components of others, each under its own licence.
The licence texts are in the folder licenses\\.

FFmpeg $ffmpeg_version (ffmpeg.exe)
  Licence: GNU Lesser General Public License, version 2.1 or later (licenses\\FFmpeg-LGPL-2.1.txt).
  Built from $ffmpeg_suite's source package ffmpeg $ffmpeg_package, without GPL or non-free parts, with
  zlib and bzip2 (below) as its only external libraries. The corresponding source, with the
  script that built ffmpeg.exe from it and its configure line, is published beside this release
  as vantrel-$version-ffmpeg-source.tar.xz.

zlib (in ffmpeg.exe, from $ffmpeg_suite's source package zlib $ffmpeg_zlib; and in
vantrel_gui.exe, zlib $zlib_version from Tcl's source)
  Licence: the zlib licence (licenses\\zlib.txt).

bzip2 (in ffmpeg.exe, from $ffmpeg_suite's source package bzip2 $ffmpeg_bzip2)
  Licence: a BSD-style licence (licenses\\bzip2.txt).

Tcl/Tk $tcltk_version (built into vantrel_gui.exe, with its script library, from $tcltk_suite's
source packages tcl8.6 $tcl_package and tk8.6 $tk_package)
  Licence: the Tcl/Tk licence, BSD-style (licenses\\Tcl-license.terms, licenses\\Tk-license.terms).

nlohmann/json $json_version (built into vantrel_gui.exe)
  Licence: MIT (licenses\\nlohmann-json-MIT.txt).

mingw-w64 runtime $mingw_version (winpthreads and the C runtime start-up, built into the programs)
  Licence: MIT-style and public domain notices (licenses\\mingw-w64-runtime.txt). The GCC runtime
  libraries are used under the GCC Runtime Library Exception.
NOTICE
sed -e "s/@VERSION@/$version/g" -e "s/@FFMPEG_VERSION@/$ffmpeg_version/g" \
  "$vantrel_root/data/README-windows.txt" >"$dist/README.txt"
echo "portable folder: $dist"

# The release: the portable folder as one zip, named with the one version number. Every file gets
# the commit's time and plain permissions, whatever the umask.
release_times "$dist"
zip=$out/vantrel-$version-windows-x64.zip
zip_folder "$out/dist" vantrel "$zip"
source_archive=$out/vantrel-$version-ffmpeg-source.tar.xz
cp "$out/ffmpeg/vantrel-$version-ffmpeg-source.tar.xz" "$source_archive"
echo "release: $zip"
echo "FFmpeg source: $source_archive"

# The per-user installer of the same folder.
bash "$here/release/installer.sh" "$out" "$dist" "$out/icons/vantrel.ico" "$version"
setup=$out/vantrel-$version-windows-x64-setup.exe

# What a user checks a download against, and what a rebuild needs.
(cd "$out" && sha256sum "$(basename "$zip")" "$(basename "$setup")" "$(basename "$source_archive")") \
  >"$out/SHA256SUMS"
bash "$here/release/buildinfo.sh" windows >"$out/BUILDINFO"
echo "checksums: $out/SHA256SUMS"
