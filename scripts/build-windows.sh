#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64: Tcl/Tk 8.6 and FFmpeg from Debian's own source
# packages (both cached outside the checkout, keyed by what they were built from), then
# vantrel_gui.exe and its tests, then the release:
#   $out/dist/vantrel                              the portable folder, ffmpeg.exe included
#   $out/vantrel-VERSION-windows-x64.zip           that folder as one zip
#   $out/vantrel-VERSION-ffmpeg-source.tar.xz      FFmpeg's corresponding source, as the LGPL asks
#   $out/vantrel-VERSION-windows-x64-setup.exe     the per-user installer of the same folder
set -euo pipefail
out=${1:-build-win}
tests=${2:-ON}
root=$(pwd)
here=$root/scripts
mkdir -p "$out"
out=$(cd "$out" && pwd)
cache=${VANTREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}
export VANTREL_CACHE=$cache

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
packages=(g++-mingw-w64-x86-64-posix wine64 wine dpkg-dev xvfb xauth cmake make librsvg2-bin icoutils
  xz-utils nsis)
need=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

# Tcl/Tk: only the libraries the program needs, no shells beyond wish (the start-up benchmark's
# reference), no demos.
# Debian's source files, checked by apt against the archive's signed index; the source lists are
# off by default, and apt-sources.sh enables them beside the machine's own `deb` entries.
tcltk_sources=$cache/sources/tcltk
bash "$here/apt-sources.sh" fetch "$tcltk_sources" tcl8.6 tk8.6
tcl_tar=$(ls -t "$tcltk_sources"/tcl8.6_*.orig.tar.gz | head -1)
tk_tar=$(ls -t "$tcltk_sources"/tk8.6_*.orig.tar.gz | head -1)
tcltk_flags="--host=x86_64-w64-mingw32 --enable-64bit --enable-threads"
tcltk_key=$( { sha256sum "$tcl_tar" "$tk_tar" | cut -d' ' -f1; echo "$tcltk_flags"
  x86_64-w64-mingw32-gcc --version | head -1; } | sha256sum | cut -c1-16)
prefix=$cache/tcltk-windows/$tcltk_key
if [ ! -f "$prefix/.built" ]; then
  echo "Tcl/Tk for Windows: building (once per source and configure line)"
  src=$cache/tcltk-windows/work-$tcltk_key
  rm -rf "$src" "$prefix"
  mkdir -p "$src"
  tar xzf "$tcl_tar" -C "$src"
  tar xzf "$tk_tar" -C "$src"
  tcl_dir=$(ls -d "$src"/tcl8.6.*)
  tk_dir=$(ls -d "$src"/tk8.6.*)
  # shellcheck disable=SC2086
  (cd "$tcl_dir/win" && ./configure $tcltk_flags --prefix="$prefix" >/dev/null &&
    make -j"$(nproc)" binaries libraries >/dev/null && make install-binaries install-libraries >/dev/null)
  # shellcheck disable=SC2086
  (cd "$tk_dir/win" && ./configure $tcltk_flags --prefix="$prefix" --with-tcl="$tcl_dir/win" \
    >/dev/null && make -j"$(nproc)" binaries libraries >/dev/null &&
    make install-binaries install-libraries >/dev/null)
  cp "$tcl_dir/compat/zlib/win64/zlib1.dll" "$prefix/bin/"
  mkdir -p "$prefix/notices"
  cp "$tcl_dir/license.terms" "$prefix/notices/Tcl-license.terms"
  cp "$tk_dir/license.terms" "$prefix/notices/Tk-license.terms"
  cp "$tcl_dir/compat/zlib/README" "$prefix/notices/zlib-README.txt"
  sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$tcl_dir/compat/zlib/zlib.h" >"$prefix/notices/zlib-version"
  rm -rf "$src"
  touch "$prefix/.built"
fi

# FFmpeg for Windows, LGPL, static (scripts/build-ffmpeg-windows.sh).
bash "$here/build-ffmpeg-windows.sh" "$out/ffmpeg"

# The tests run under Wine in a prefix of the build's own (scripts/test-windows.sh makes it).
emulator="env;WINEPREFIX=$out/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;wine"
cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVANTREL_TCLTK_PREFIX="$prefix" -DVANTREL_TESTS="$tests" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" >/dev/null
cmake --build "$out" -j"$(nproc)"

version=$(sed -n 's/^project(vantrel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
dist=$out/dist/vantrel
rm -rf "$dist"
mkdir -p "$dist/lib" "$dist/licenses"
cp "$out/vantrel_gui.exe" "$prefix"/bin/tcl86*.dll "$prefix"/bin/tk86*.dll "$prefix/bin/zlib1.dll" \
  "$out/ffmpeg/ffmpeg.exe" "$dist/"
x86_64-w64-mingw32-strip "$dist"/*.exe "$dist"/*.dll
cp -r "$prefix/lib/tcl8.6" "$prefix/lib/tk8.6" "$dist/lib/"
# Nothing in the program uses Tcl's clock data (time zones and clock messages); every encoding
# stays, since the system's code page may be any of them.
rm -rf "$dist/lib/tk8.6/demos" "$dist/lib/tk8.6/images" "$dist/lib/tcl8.6/tzdata" \
  "$dist/lib/tcl8.6/msgs"

# The licences of what the release carries, and a notice naming each component.
ffmpeg_package=$(cat "$out/ffmpeg/VERSION")
ffmpeg_version=${ffmpeg_package#*:}
ffmpeg_version=${ffmpeg_version%%-*}
tcltk_version=$(basename "$tcl_tar" | sed 's/^tcl8.6_\([0-9.]*\).*/\1/')
zlib_version=$(cat "$prefix/notices/zlib-version")
json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null || echo unknown)
mingw_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev 2>/dev/null || echo unknown)
cp "$out/ffmpeg/COPYING.LGPLv2.1" "$dist/licenses/FFmpeg-LGPL-2.1.txt"
cp "$prefix/notices/Tcl-license.terms" "$prefix/notices/Tk-license.terms" "$dist/licenses/"
cp "$prefix/notices/zlib-README.txt" "$dist/licenses/zlib.txt"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$dist/licenses/nlohmann-json-MIT.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dist/licenses/mingw-w64-runtime.txt"
cat >"$dist/THIRD-PARTY-NOTICES.txt" <<NOTICE
Vantrel $version for Windows carries these components of others, each under its own licence.
The licence texts are in the folder licenses\\.

FFmpeg $ffmpeg_version (ffmpeg.exe)
  Licence: GNU Lesser General Public License, version 2.1 or later (licenses\\FFmpeg-LGPL-2.1.txt).
  Built from Debian's source package ffmpeg $ffmpeg_package, without GPL or non-free parts and
  without external libraries. The corresponding source, the configure line and the script that
  built it are published beside this release as vantrel-$version-ffmpeg-source.tar.xz.

Tcl/Tk $tcltk_version (tcl86*.dll, tk86*.dll, lib\\tcl8.6, lib\\tk8.6)
  Licence: the Tcl/Tk licence, BSD-style (licenses\\Tcl-license.terms, licenses\\Tk-license.terms).

zlib $zlib_version (zlib1.dll, from Tcl's source)
  Licence: the zlib licence (licenses\\zlib.txt).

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
# scripts.
zip=$out/vantrel-$version-windows-x64.zip
rm -f "$zip"
(cd "$out/dist" && cmake -E tar cf "$zip" --format=zip vantrel)
source_dir=$out/source/vantrel-$version-ffmpeg-source
rm -rf "$out/source"
mkdir -p "$source_dir"
cp "$out/ffmpeg/sources/"* "$out/ffmpeg/configure-line.txt" "$out/ffmpeg/build-ffmpeg-windows.sh" \
  "$out/ffmpeg/apt-sources.sh" "$source_dir/"
cat >"$source_dir/README.txt" <<SOURCE
The corresponding source of ffmpeg.exe in Vantrel $version for Windows.

  ffmpeg_*.dsc, *.orig.tar.xz(.asc), *.debian.tar.xz   Debian's source package $ffmpeg_package,
                                                       exactly as apt downloaded it
  configure-line.txt                                   the options given to FFmpeg's configure
  build-ffmpeg-windows.sh                              the script that built ffmpeg.exe from them
                                                       with Debian's mingw-w64 cross-compiler
  apt-sources.sh                                       how that script enables apt's source lists

To build it again on Debian 12: unpack this archive, then
  dpkg-source -x ffmpeg_*.dsc src && mkdir build && cd build &&
  ../src/configure \$(cat ../configure-line.txt) && make ffmpeg.exe
SOURCE
tarball=$out/vantrel-$version-ffmpeg-source.tar.xz
rm -f "$tarball"
tar -C "$out/source" -cJf "$tarball" "vantrel-$version-ffmpeg-source"
echo "release: $zip"
echo "FFmpeg source: $tarball"

# The per-user installer of the same folder.
bash "$here/build-installer.sh" "$out" "$dist" "$out/icons/vantrel.ico" "$version"
