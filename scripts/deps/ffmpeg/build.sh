#!/usr/bin/env bash
# Builds the ffmpeg programs that Vantrel's releases carry from the files beside this script
# alone: Debian's source packages of FFmpeg, zlib and bzip2, exactly as downloaded. FFmpeg is
# built LGPL only (no --enable-gpl, no --enable-nonfree), for the one thing the program asks of it:
# copying an audio and a video stream of any input into an MP4 file. So it has every demuxer,
# parser and bitstream filter, the MP4 muxer, the file and pipe protocols, and every decoder (the
# probe of the inputs opens them, as Debian's FFmpeg does: see below); no encoder, no other muxer,
# no network, no device, no hardware acceleration and only the filters the ffmpeg command itself
# selects. A stream copy runs little of its code, so it is built at -O1, which
# compiles in half the time of FFmpeg's -O3 and copies as fast. zlib and bzip2 are built first
# with the same compiler and linked in statically, as Debian's FFmpeg links them.
#
#   ./build.sh OUT [TARGET...]   builds each TARGET (all of them unless named) into OUT/TARGET/:
#                                the program, configure-line.txt, the build's logs and the
#                                system's headers it read (headers-read.txt); and OUT/
#                                VERSION and OUT/licenses/ (FFmpeg's LGPL, zlib's, bzip2's)
# Targets:
#   windows-x64   ffmpeg.exe for 64-bit Windows, static: it imports DLLs of Windows only. Needs
#                 Debian 12's g++-mingw-w64-x86-64-posix, make and dpkg-dev.
#   linux-x86_64  ffmpeg for 64-bit PC Linux, static but for the C library, of which it needs no
#                 symbol version newer than GLIBC_2.28 (old-glibc.h, beside this script, binds the
#                 maths functions that glibc 2.29 renewed to their older versions). Built on
#                 Debian 11 (glibc 2.31), with its build-essential and dpkg-dev.
#   linux-arm64   the same for 64-bit ARM Linux, cross-built on Debian 11 for x86_64 with its
#                 gcc-aarch64-linux-gnu.
#
# The same sources with the same toolchain (the release's BUILDINFO names its packages and their
# versions) give byte for byte the same programs, in any folder: FFmpeg is configured and built
# inside its own source folder, so that the file names its code holds are relative, the linker
# writes no time stamp and strip is given none.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${1:?usage: ./build.sh OUT [TARGET...]}")
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(windows-x64)
jobs=${JOBS:-$(nproc)}
export TZ=UTC LC_ALL=C

# Every decoder. A stream copy decodes nothing, but the probe of each input opens the decoder of
# each stream to learn what its container leaves out (a picture's size, a stream's channels,
# sample format and delay), and what it learns decides ffmpeg's choice of streams (the video of
# the largest picture, the audio of the most channels), what the muxer writes, and which check
# refuses a stream MP4 cannot hold, and with it the report the user reads. A decoder left out
# changes those for the inputs of its codec, whether MP4 can hold it or not (a BMP cover, SMPTE
# 302M audio in a TS file, Sorenson FLV, DV, WebP); all of them cost a third more build time.

# The options of FFmpeg's configure that every target shares.
common_line=(
  --disable-autodetect --enable-zlib --enable-bzlib
  --disable-everything --enable-demuxers --enable-parsers --enable-bsfs --enable-muxer=mp4
  --enable-protocol=file --enable-protocol=pipe --enable-decoders
  --disable-network --disable-devices --disable-hwaccels
  --disable-programs --enable-ffmpeg --disable-doc --disable-debug --disable-x86asm
  --enable-static --disable-shared --optflags=-O1
  # zlib and bzip2, built first into deps/ beside the source folder; relative, so that the
  # configuration `ffmpeg -version` shows names no folder of the machine that built it.
  --extra-cflags=-I../deps/include --extra-ldflags=-L../deps/lib
)

# Every target for Linux: its C library alone, by its versions up to 2.28.
linux_line=(--target-os=linux --pkg-config=false --extra-cflags="-include ../deps/include/old-glibc.h"
  --extra-ldflags=-static-libgcc)

# Sets the target's compilers, configure options, program name and the check of what it needs.
target_setup() {
  case $1 in
    windows-x64)
      host=x86_64-w64-mingw32
      # By their full names: the plain x86_64-w64-mingw32-gcc is an alternative that may name the
      # win32 or the posix compiler.
      cc=$host-gcc-posix ar=$host-ar ranlib=$host-ranlib strip=$host-strip program=ffmpeg.exe
      zlib_host=$host dep_cflags=
      target_line=(--arch=x86_64 --target-os=mingw32 --enable-cross-compile --cross-prefix="$host-"
        --cc="$cc" --cxx="$host-g++-posix" --pkg-config=false
        --extra-ldflags=-static --extra-ldflags=-Wl,--no-insert-timestamp)
      ;;
    linux-x86_64)
      host=x86_64-linux-gnu
      cc=gcc ar=ar ranlib=ranlib strip=strip program=ffmpeg zlib_host=
      dep_cflags=" -include ../deps/include/old-glibc.h"
      target_line=(--arch=x86_64 --cc="$cc" "${linux_line[@]}")
      ;;
    linux-arm64)
      host=aarch64-linux-gnu
      cc=$host-gcc ar=$host-ar ranlib=$host-ranlib strip=$host-strip program=ffmpeg zlib_host=$host
      dep_cflags=" -include ../deps/include/old-glibc.h"
      target_line=(--arch=aarch64 --enable-cross-compile --cross-prefix="$host-" --cc="$cc" "${linux_line[@]}")
      ;;
    *) echo "build.sh: no target $1" >&2; return 2 ;;
  esac
}

# What the program needs of the system: for Windows, DLLs of Windows alone; for Linux, the C
# library alone, by no symbol version newer than 2.28.
check_needs() {
  local file=$1 imports foreign
  case $program in
    *.exe)
      imports=$($host-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
      foreign=$(grep -v -i -x -E 'kernel32|user32|advapi32|bcrypt|msvcrt|ole32|shell32|shlwapi|psapi|secur32|ws2_32|gdi32|api-ms-win-[a-z0-9-]+' \
        <<<"${imports//.dll/}" | tr '\n' ' ' || true)
      [ -z "$foreign" ] || { echo "build.sh: $program imports $foreign" >&2; return 1; }
      ;;
    *)
      needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
      foreign=$(tr ' ' '\n' <<<"$needed" |
        grep -v -x -E '|libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libdl\.so\.2|ld-linux[-a-z0-9_]*\.so\.[12]' |
        tr '\n' ' ' || true)
      [ -z "$foreign" ] || { echo "build.sh: $program needs $foreign" >&2; return 1; }
      newer=$(readelf -W --dyn-syms "$file" | grep -oE 'GLIBC_2\.(29|[3-9][0-9])' | sort -u | tr '\n' ' ' || true)
      [ -z "$newer" ] || { echo "build.sh: $program needs the C library's $newer" >&2; return 1; }
      echo "== $program needs: $needed; the newest C library symbol:" \
        "$(readelf -W --dyn-syms "$file" | grep -oE 'GLIBC_[0-9.]+[0-9]' | sort -u -V | tail -n 1)"
      ;;
  esac
}

# The .dsc of each package, as downloaded beside this script.
dsc_of() {
  local found=("$here/$1"_*.dsc)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] ||
    { echo "build.sh: no single $1 .dsc beside the script" >&2; return 1; }
  echo "${found[0]}"
}

build_target() {
  local target=$1 work dest name
  target_setup "$target"
  dest=$out/$target
  work=$(mktemp -d "$out/$target.work.XXXXXX")
  echo "== ffmpeg for $target: building in $work"
  local start=$SECONDS
  mkdir -p "$work/deps/include" "$work/deps/lib"
  for name in ffmpeg zlib bzip2; do
    dpkg-source --no-check -x "$(dsc_of "$name")" "$work/$name" >/dev/null
  done
  cp "$here/old-glibc.h" "$work/deps/include/"
  (cd "$work/zlib" && CHOST=$zlib_host CC=$cc AR=$ar RANLIB=$ranlib CFLAGS="-O2$dep_cflags" ./configure --static &&
    make libz.a) >"$work/zlib.log" 2>&1 || { tail -20 "$work/zlib.log" >&2; return 1; }
  cp "$work/zlib/zlib.h" "$work/zlib/zconf.h" "$work/deps/include/"
  cp "$work/zlib/libz.a" "$work/deps/lib/"
  make -C "$work/bzip2" CC="$cc" AR="$ar" RANLIB="$ranlib" \
    CFLAGS="-O2 -Wall -D_FILE_OFFSET_BITS=64$dep_cflags" libbz2.a >"$work/bzip2.log" 2>&1 ||
    { tail -20 "$work/bzip2.log" >&2; return 1; }
  cp "$work/bzip2/bzlib.h" "$work/deps/include/"
  cp "$work/bzip2/libbz2.a" "$work/deps/lib/"
  local line=("${target_line[@]}" "${common_line[@]}")
  (cd "$work/ffmpeg" && ./configure "${line[@]}" >configure.log 2>&1) ||
    { tail -20 "$work/ffmpeg/configure.log" >&2; return 1; }
  grep -q '^License: LGPL version 2.1 or later' "$work/ffmpeg/configure.log" ||
    { echo "build.sh: the configured build is not LGPL" >&2; return 1; }
  for name in zlib bzlib; do
    grep -q "^#define CONFIG_${name^^} 1" "$work/ffmpeg/config.h" ||
      { echo "build.sh: $name was not found by configure" >&2; return 1; }
  done
  # Each object's list of every header it read, the system's too (FFmpeg's own lists leave those
  # out); the lists change nothing that is built.
  make -C "$work/ffmpeg" -j"$jobs" CC_DEPFLAGS='-MD -MF $(@:.o=.d) -MT $@' "$program" \
    >"$work/ffmpeg/make.log" 2>&1 || { tail -30 "$work/ffmpeg/make.log" >&2; return 1; }
  check_needs "$work/ffmpeg/$program"
  rm -rf "$dest"
  mkdir -p "$dest"
  # strip writes the time into a Windows program's header unless SOURCE_DATE_EPOCH names one:
  # none, as the linker.
  SOURCE_DATE_EPOCH=0 $strip -o "$dest/$program" "$work/ffmpeg/$program"
  if grep -a -q -F "$work" "$dest/$program"; then
    echo "build.sh: $program names the build folder $work" >&2
    return 1
  fi
  printf '%s\n' "${line[@]}" >"$dest/configure-line.txt"
  cp "$work/zlib.log" "$work/bzip2.log" "$work/ffmpeg/configure.log" "$dest/"
  # The system's headers that FFmpeg's objects read, one a line (a space in a name is written
  # "\ " in the lists, and a line that goes on ends in "\").
  find "$work/ffmpeg" -name '*.o' | sed 's/\.o$/.d/' | while IFS= read -r list; do
    [ ! -f "$list" ] || cat "$list"
  done | sed 's/\\ /\x01/g; s/\\$//' | tr ' ' '\n' | tr '\001' ' ' | grep '^/' |
    grep -v -F "$work/" | xargs -r -d '\n' realpath -e -- | LC_ALL=C sort -u >"$dest/headers-read.txt"
  mkdir -p "$out/licenses"
  cp "$work/ffmpeg/COPYING.LGPLv2.1" "$out/licenses/FFmpeg-LGPL-2.1.txt"
  cp "$work/zlib/LICENSE" "$out/licenses/zlib.txt"
  cp "$work/bzip2/LICENSE" "$out/licenses/bzip2.txt"
  rm -rf "$work"
  echo "== ffmpeg for $target: built in $((SECONDS - start)) s, $(stat -c %s "$dest/$program") bytes"
}

mkdir -p "$out"
for name in ffmpeg zlib bzip2; do
  echo "$name $(sed -n 's/^Version: //p' "$(dsc_of "$name")")"
done >"$out/VERSION"
for target in "${targets[@]}"; do
  build_target "$target"
done
