#!/usr/bin/env bash
# Cross-builds ffmpeg.exe for Windows from Debian 13's own ffmpeg source package (7.1), with the mingw-w64
# toolchain that builds the program: static (no DLLs beyond the system's), LGPL only, no network,
# no devices, no hardware acceleration, no encoders, and only the filters the ffmpeg command itself
# selects. Every demuxer, muxer, parser, bitstream filter and native decoder stays, and zlib and
# bzip2, also built from Debian's source packages, are linked in statically, so that the demuxers
# read what Debian's Linux build reads: zlib- and bzip2-compressed Matroska tracks, compressed MP4
# headers (cmov), and the like.
#
#   build-ffmpeg-windows.sh DIR   leaves in DIR: ffmpeg.exe, VERSION, configure-line.txt,
#                                 licenses/ (FFmpeg's LGPL, zlib's and bzip2's licences) and
#                                 sources/ (Debian's files as downloaded, of all three)
#
# The build is reproducible: the sources are pinned (scripts/sources.pin), FFmpeg is configured
# and built inside its own source folder, so that the file names its code holds (__FILE__) are
# relative and name no folder of the machine, and the linker writes no time stamp.
#
# The result is cached outside the checkout, keyed by the three source packages, the configure
# line, the compiler and this script, so a second build on the same machine takes seconds.
set -euo pipefail
dest=${1:?usage: build-ffmpeg-windows.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/common.sh
. "$here/common.sh"
cache=$vantrel_cache
host=x86_64-w64-mingw32
cc=$host-gcc-posix

configure_line=(
  --arch=x86_64 --target-os=mingw32 --enable-cross-compile --cross-prefix=$host-
  --cc=$cc --cxx=$host-g++-posix --pkg-config=false
  --disable-autodetect --enable-zlib --enable-bzlib
  --disable-network --disable-devices --disable-hwaccels
  --disable-encoders --disable-filters
  --disable-programs --enable-ffmpeg --disable-doc --disable-debug --disable-x86asm
  --enable-static --disable-shared --extra-ldflags=-static
  --extra-ldflags=-Wl,--no-insert-timestamp
  # zlib and bzip2, built first into deps/ beside the source folder; relative, so that the
  # configuration `ffmpeg -version` shows names no folder of the machine that built it.
  --extra-cflags=-I../deps/include --extra-ldflags=-L../deps/lib
)

# Debian's source files as pinned, checked by apt against the archive's signed index and against
# the pinned hashes.
sources=$cache/sources/ffmpeg
mapfile -t dscs < <(bash "$here/apt-sources.sh" fetch-pinned "$sources" ffmpeg zlib bzip2)
[ ${#dscs[@]} -eq 3 ] || { echo "build-ffmpeg-windows: the sources could not be fetched" >&2; exit 1; }
ffmpeg_dsc=${dscs[0]} zlib_dsc=${dscs[1]} bzip2_dsc=${dscs[2]}
# A .dsc and the files it names.
package_files() {
  echo "$1"
  awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $3 }' "$1" |
    sed "s|^|$(dirname "$1")/|"
}
mapfile -t files < <(for d in "${dscs[@]}"; do package_files "$d"; done)
version=$(sed -n 's/^Version: //p' "$ffmpeg_dsc")
upstream=${version#*:}
upstream=${upstream%%-*}

key=$( {
  sha256sum "${files[@]}" | cut -d' ' -f1
  printf '%s\n' "${configure_line[@]}"
  $cc --version | head -1
  sha256sum <"$0"
} | sha256sum | cut -c1-16)
built=$cache/ffmpeg-windows/$upstream-$key
if [ ! -f "$built/.built" ]; then
  echo "ffmpeg for Windows: building $version with zlib and bzip2 (once per source and configure line)"
  start=$(date +%s)
  work=$cache/ffmpeg-windows/work-$key
  rm -rf "$work" "$built"
  deps=$work/deps
  mkdir -p "$deps/include" "$deps/lib"
  for d in "${dscs[@]}"; do
    name=$(sed -n 's/^Source: //p' "$d")
    dpkg-source --no-check -x "$d" "$work/$name" >/dev/null
  done
  # zlib and bzip2 as static libraries, with the same compiler.
  (cd "$work/zlib" && CHOST=$host CC=$cc CFLAGS=-O2 ./configure --static && make libz.a) \
    >"$work/zlib.log" 2>&1 || { tail -20 "$work/zlib.log" >&2; exit 1; }
  cp "$work/zlib/zlib.h" "$work/zlib/zconf.h" "$deps/include/"
  cp "$work/zlib/libz.a" "$deps/lib/"
  make -C "$work/bzip2" CC="$cc" AR="$host-ar" RANLIB="$host-ranlib" \
    CFLAGS="-O2 -Wall -D_FILE_OFFSET_BITS=64" libbz2.a >"$work/bzip2.log" 2>&1 ||
    { tail -20 "$work/bzip2.log" >&2; exit 1; }
  cp "$work/bzip2/bzlib.h" "$deps/include/"
  cp "$work/bzip2/libbz2.a" "$deps/lib/"
  # Inside the source folder, so that every source file is named relative to it.
  build=$work/ffmpeg
  (cd "$build" && ./configure "${configure_line[@]}" >configure.log 2>&1) ||
    { tail -20 "$build/configure.log" >&2; exit 1; }
  grep -q '^License: LGPL version 2.1 or later' "$build/configure.log" ||
    { echo "build-ffmpeg-windows: the configured build is not LGPL" >&2; exit 1; }
  for lib in zlib bzlib; do
    grep -q "^#define CONFIG_${lib^^} 1" "$build/config.h" ||
      { echo "build-ffmpeg-windows: $lib was not found by configure" >&2; exit 1; }
  done
  make -C "$build" -j"$(nproc)" ffmpeg.exe >"$build/make.log" 2>&1 ||
    { tail -30 "$build/make.log" >&2; exit 1; }
  # What ffmpeg.exe imports must be Windows itself: the libraries are in the file.
  imports=$($host-objdump -p "$build/ffmpeg.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  foreign=$(grep -v -i -x -E 'kernel32|user32|advapi32|bcrypt|msvcrt|ole32|shell32|shlwapi|psapi|secur32|ws2_32|gdi32|api-ms-win-[a-z0-9-]+' \
    <<<"${imports//.dll/}" | tr '\n' ' ' || true)
  [ -z "$foreign" ] || { echo "build-ffmpeg-windows: ffmpeg.exe imports $foreign" >&2; exit 1; }
  mkdir -p "$built/sources" "$built/licenses"
  # strip writes the time into the header unless SOURCE_DATE_EPOCH names one: none, as the linker.
  SOURCE_DATE_EPOCH=0 $host-strip -o "$built/ffmpeg.exe" "$build/ffmpeg.exe"
  # No folder of this machine may be left in the program.
  if grep -a -q -F "$work" "$built/ffmpeg.exe"; then
    echo "build-ffmpeg-windows: ffmpeg.exe names the build folder $work" >&2
    exit 1
  fi
  cp "$work/ffmpeg/COPYING.LGPLv2.1" "$built/licenses/FFmpeg-LGPL-2.1.txt"
  cp "$work/zlib/LICENSE" "$built/licenses/zlib.txt"
  cp "$work/bzip2/LICENSE" "$built/licenses/bzip2.txt"
  cp "${files[@]}" "$built/sources/"
  {
    echo "ffmpeg $version"
    echo "zlib $(sed -n 's/^Version: //p' "$zlib_dsc")"
    echo "bzip2 $(sed -n 's/^Version: //p' "$bzip2_dsc")"
  } >"$built/VERSION"
  printf '%s\n' "${configure_line[@]}" >"$built/configure-line.txt"
  rm -rf "$work"
  touch "$built/.built"
  echo "ffmpeg for Windows: built in $(($(date +%s) - start)) s, $(stat -c %s "$built/ffmpeg.exe") bytes"
fi
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
cp -r "$built" "$dest"
rm -f "$dest/.built"
