#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64: Tcl/Tk 8.6 and FFmpeg 7.1 from Debian's own
# source packages (both cached outside the checkout, keyed by what they were built from), then
# vantrel_gui.exe and its tests, then the release:
#   $out/dist/vantrel                              the portable folder, ffmpeg.exe included
#   $out/vantrel-VERSION-windows-x64.zip           that folder as one zip
#   $out/vantrel-VERSION-ffmpeg-source.tar.xz      FFmpeg's corresponding source, as the LGPL asks
#   $out/vantrel-VERSION-windows-x64-setup.exe     the per-user installer of the same folder
#   $out/SHA256SUMS                                the three downloads' SHA-256
#   $out/BUILDINFO                                 the commit, the toolchain and the sources
#
# The release is reproducible: the same commit gives the same bytes of all five files (the two
# programs, the zip, the installer and the source archive) in any folder, with any cache, at any
# time, in any time zone and under any umask, built with the same toolchain (BUILDINFO names it).
# Where a time is needed it is the last commit's (SOURCE_DATE_EPOCH, unless given); archives are
# written from sorted lists, with that time in UTC, fixed owners and fixed permissions.
set -euo pipefail
out=${1:-build-win}
tests=${2:-ON}
root=$(pwd)
here=$root/scripts
mkdir -p "$out"
out=$(cd "$out" && pwd)
# shellcheck source=scripts/common.sh
. "$here/common.sh"
export VANTREL_CACHE=$vantrel_cache
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export TZ=UTC LC_ALL=C

bash "$here/setup.sh" windows

# Tcl/Tk and FFmpeg from Debian's source packages, each built once and cached. Tcl/Tk is linked
# into the program, its script library with it.
prefix=$(bash "$here/build-tcltk-windows.sh" static)
# FFmpeg for Windows, LGPL, static, with zlib and bzip2 linked in.
bash "$here/build-ffmpeg-windows.sh" "$out/ffmpeg"

# The tests run under Wine in a prefix of the build's own (scripts/test-windows.sh makes it).
emulator="bash;$here/wine-run.sh;$out/wineprefix"
cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVANTREL_TCLTK_PREFIX="$prefix" -DVANTREL_TESTS="$tests" -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_TCL_LIBRARY_UNUSED="$tcl_library_unused" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" >/dev/null
cmake --build "$out" -j"$(nproc)"

version=$vantrel_version
dist=$out/dist/vantrel
rm -rf "$dist"
mkdir -p "$dist/licenses"
cp "$out/vantrel_gui.exe" "$out/ffmpeg/ffmpeg.exe" "$dist/"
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
# The Debian release and the source package each component was built from, as pinned.
pinned() { awk -v p="$1" '!/^#/ && $3 == p { print $'"$2"' }' "$here/sources.pin"; }
suite_name() {
  case $1 in
    trixie) echo "Debian 13 (trixie)" ;;
    bookworm) echo "Debian 12 (bookworm)" ;;
    forky) echo "Debian's testing suite (forky)" ;;
    *) echo "Debian $1" ;;
  esac
}
ffmpeg_suite=$(suite_name "$(pinned ffmpeg 1)")
tcltk_suite=$(suite_name "$(pinned tcl8.6 1)")
tcl_package=$(pinned tcl8.6 4) tk_package=$(pinned tk8.6 4)
zlib_version=$(cat "$prefix/notices/zlib-version")
json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null || echo unknown)
mingw_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev 2>/dev/null || echo unknown)
cp "$out/ffmpeg/licenses/FFmpeg-LGPL-2.1.txt" "$dist/licenses/"
cp "$out/ffmpeg/licenses/bzip2.txt" "$dist/licenses/bzip2.txt"
cp "$out/ffmpeg/licenses/zlib.txt" "$dist/licenses/zlib.txt"
cp "$prefix/notices/Tcl-license.terms" "$prefix/notices/Tk-license.terms" "$dist/licenses/"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$dist/licenses/nlohmann-json-MIT.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dist/licenses/mingw-w64-runtime.txt"
cat >"$dist/THIRD-PARTY-NOTICES.txt" <<NOTICE
Vantrel $version for Windows carries these components of others, each under its own licence.
The licence texts are in the folder licenses\\.

FFmpeg $ffmpeg_version (ffmpeg.exe)
  Licence: GNU Lesser General Public License, version 2.1 or later (licenses\\FFmpeg-LGPL-2.1.txt).
  Built from $ffmpeg_suite's source package ffmpeg $ffmpeg_package, without GPL or non-free parts, with
  zlib and bzip2 (below) as its only external libraries. The corresponding source, the configure
  line and the script that built it are published beside this release as
  vantrel-$version-ffmpeg-source.tar.xz.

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
  "$root/data/README-windows.txt" >"$dist/README.txt"
echo "portable folder: $dist"

# The release: the portable folder as one zip, named with the one version number, and FFmpeg's
# corresponding source: Debian's files exactly as downloaded, the configure line and the build
# scripts. Every file gets the commit's time and plain permissions, whatever the umask.
release_times() {
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
}
release_times "$dist"
zip=$out/vantrel-$version-windows-x64.zip
rm -f "$zip"
# Info-ZIP, with the names in sorted order, no extra fields (owners, extended times) and no
# folder entries; its times are local times, and the time zone is UTC.
(cd "$out/dist" && find vantrel -type f | sort | zip -q -X -D "$zip" -@)
source_dir=$out/source/vantrel-$version-ffmpeg-source
rm -rf "$out/source"
mkdir -p "$source_dir"
cp "$out/ffmpeg/sources/"* "$out/ffmpeg/configure-line.txt" "$here/build-ffmpeg-windows.sh" \
  "$here/apt-sources.sh" "$here/common.sh" "$here/sources.pin" "$source_dir/"
cat >"$source_dir/README.txt" <<SOURCE
The corresponding source of ffmpeg.exe in Vantrel $version for Windows: FFmpeg, and zlib and
bzip2, which are linked into it.

  ffmpeg_*.dsc, *.orig.tar.xz(.asc), *.debian.tar.xz   $ffmpeg_suite's source package $ffmpeg_package
  zlib_*.dsc, *.orig.tar.gz, *.debian.tar.xz           $ffmpeg_suite's source package zlib $ffmpeg_zlib
  bzip2_*.dsc, *.orig.tar.gz, *.debian.tar.bz2         $ffmpeg_suite's source package bzip2 $ffmpeg_bzip2
                                                       (all three exactly as apt downloaded them)
  configure-line.txt                                   the options given to FFmpeg's configure
  build-ffmpeg-windows.sh                              the script that built ffmpeg.exe from them
                                                       with Debian's mingw-w64 cross-compiler
  apt-sources.sh, common.sh, sources.pin               how that script fetches them from Debian's
                                                       source index (an apt state of its own), and
                                                       the versions and hashes it takes

To build it again on Debian 12 with the package g++-mingw-w64-x86-64-posix: unpack this archive,
then in its folder
  for p in ffmpeg zlib bzip2; do dpkg-source -x \${p}_*.dsc \$p; done
  mkdir -p deps/include deps/lib
  cc=x86_64-w64-mingw32-gcc-posix
  (cd zlib && CHOST=x86_64-w64-mingw32 CC=\$cc CFLAGS=-O2 ./configure --static && make libz.a)
  make -C bzip2 CC=\$cc AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib \\
    CFLAGS="-O2 -Wall -D_FILE_OFFSET_BITS=64" libbz2.a
  cp zlib/zlib.h zlib/zconf.h bzip2/bzlib.h deps/include && cp zlib/libz.a bzip2/libbz2.a deps/lib
  cd ffmpeg && ./configure \$(cat ../configure-line.txt) && make ffmpeg.exe
  x86_64-w64-mingw32-strip ffmpeg.exe
With Debian 12's mingw-w64 (BUILDINFO beside the release names the versions) the result is
byte for byte the ffmpeg.exe of the release.
SOURCE
release_times "$out/source"
tarball=$out/vantrel-$version-ffmpeg-source.tar.xz
rm -f "$tarball"
tar -C "$out/source" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mtime="@$SOURCE_DATE_EPOCH" -cf - "vantrel-$version-ffmpeg-source" | xz -T1 -6 -c >"$tarball"
echo "release: $zip"
echo "FFmpeg source: $tarball"

# The per-user installer of the same folder.
bash "$here/build-installer.sh" "$out" "$dist" "$out/icons/vantrel.ico" "$version"
setup=$out/vantrel-$version-windows-x64-setup.exe

# What a user checks a download against, and what a rebuild needs.
(cd "$out" && sha256sum "$(basename "$zip")" "$(basename "$setup")" "$(basename "$tarball")") \
  >"$out/SHA256SUMS"
bash "$here/buildinfo.sh" windows >"$out/BUILDINFO"
echo "checksums: $out/SHA256SUMS"
