#!/usr/bin/env bash
# Cross-builds ffmpeg.exe for Windows from Debian's own ffmpeg source package, with the mingw-w64
# toolchain that builds the program: static (no DLLs beyond the system's), LGPL only, no external
# libraries, no network, no devices, no hardware acceleration, no encoders, and only the filters
# the ffmpeg command itself selects. Every demuxer, muxer, parser, bitstream filter and native
# decoder stays, so stream copy accepts what Debian's Linux build accepts.
#
#   build-ffmpeg-windows.sh DIR   leaves in DIR: ffmpeg.exe, COPYING.LGPLv2.1, VERSION,
#                                 configure-line.txt and sources/ (Debian's files as downloaded)
#
# The result is cached outside the checkout, keyed by the source package, the configure line and
# the compiler, so a second build on the same machine takes seconds.
set -euo pipefail
dest=${1:?usage: build-ffmpeg-windows.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
cache=${VANTREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}
cc=x86_64-w64-mingw32-gcc-posix

configure_line=(
  --arch=x86_64 --target-os=mingw32 --enable-cross-compile --cross-prefix=x86_64-w64-mingw32-
  --cc=$cc --cxx=x86_64-w64-mingw32-g++-posix --pkg-config=false
  --disable-autodetect --disable-network --disable-devices --disable-hwaccels
  --disable-encoders --disable-filters
  --disable-programs --enable-ffmpeg --disable-doc --disable-debug --disable-x86asm
  --enable-static --disable-shared --extra-ldflags=-static
)

# Debian's source files, checked by apt against the archive's signed index.
sources=$cache/sources/ffmpeg
bash "$here/apt-sources.sh" fetch "$sources" ffmpeg
# The newest of what has been downloaded is what apt just chose.
dsc=$(ls -t "$sources"/ffmpeg_*.dsc | head -1)
version=$(sed -n 's/^Version: //p' "$dsc")
upstream=${version#*:}
upstream=${upstream%%-*}
files=("$dsc" $(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $3 }' "$dsc" |
  sed "s|^|$sources/|"))

key=$( {
  sha256sum "${files[@]}" | cut -d' ' -f1
  printf '%s\n' "${configure_line[@]}"
  $cc --version | head -1
} | sha256sum | cut -c1-16)
built=$cache/ffmpeg-windows/$upstream-$key
if [ ! -f "$built/.built" ]; then
  echo "ffmpeg for Windows: building $version (once per source and configure line)"
  start=$(date +%s)
  work=$cache/ffmpeg-windows/work-$key
  rm -rf "$work" "$built"
  mkdir -p "$work/build"
  dpkg-source --no-check -x "$dsc" "$work/src" >/dev/null
  (cd "$work/build" && "$work/src/configure" "${configure_line[@]}" >configure.log 2>&1) ||
    { tail -20 "$work/build/configure.log" >&2; exit 1; }
  grep -q '^License: LGPL version 2.1 or later' "$work/build/configure.log" ||
    { echo "build-ffmpeg-windows: the configured build is not LGPL" >&2; exit 1; }
  make -C "$work/build" -j"$(nproc)" ffmpeg.exe >"$work/build/make.log" 2>&1 ||
    { tail -30 "$work/build/make.log" >&2; exit 1; }
  mkdir -p "$built/sources"
  x86_64-w64-mingw32-strip -o "$built/ffmpeg.exe" "$work/build/ffmpeg.exe"
  cp "$work/src/COPYING.LGPLv2.1" "$built/"
  cp "${files[@]}" "$built/sources/"
  printf '%s\n' "$version" >"$built/VERSION"
  printf '%s\n' "${configure_line[@]}" >"$built/configure-line.txt"
  cp "$0" "$built/build-ffmpeg-windows.sh"
  cp "$here/apt-sources.sh" "$built/apt-sources.sh"
  rm -rf "$work"
  touch "$built/.built"
  echo "ffmpeg for Windows: built in $(($(date +%s) - start)) s, $(stat -c %s "$built/ffmpeg.exe") bytes"
fi
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
cp -r "$built" "$dest"
rm -f "$dest/.built"
