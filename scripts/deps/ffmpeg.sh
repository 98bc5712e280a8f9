#!/usr/bin/env bash
# The FFmpeg that the releases carry, and its corresponding source, as the LGPL asks: Debian's
# source packages of FFmpeg, zlib and bzip2 (pinned in deps/sources.pin, exactly as downloaded),
# with the script that builds each program from them (deps/ffmpeg/build.sh) and a README, as one
# archive; the programs are then built by running that archive's own ./build.sh in a folder where
# it was unpacked, so that every release build proves that the archive rebuilds what it carries.
#
#   ffmpeg.sh DEST [TARGET...]   leaves in DEST: vantrel-VERSION-ffmpeg-source.tar.xz, VERSION,
#                                and for each TARGET (windows-x64 on Debian 12; linux-x86_64 and
#                                linux-arm64 in the Debian 11 build root) TARGET/ with the program
#                                and its configure line, and licenses/
#
# The programs are cached outside the checkout, keyed by the source files, the build script and
# the toolchain's packages, so a second build on the same machine takes seconds.
set -euo pipefail
dest=${1:?usage: ffmpeg.sh DEST [TARGET...]}
shift
targets=("$@")
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in common apt cache archive; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$vantrel_root" log -1 --format=%ct)}

# Debian's source files as pinned, checked against the archive's signed index and the pins.
mapfile -t dscs < <(fetch_pinned "$vantrel_cache/sources/ffmpeg" ffmpeg zlib bzip2)
[ ${#dscs[@]} -eq 3 ] || { echo "ffmpeg: the sources could not be fetched" >&2; exit 1; }
files=()
for dsc in "${dscs[@]}"; do
  files+=("$dsc")
  while read -r _ name; do files+=("$(dirname "$dsc")/$name"); done < <(dsc_files "$dsc")
done
version() { sed -n 's/^Version: //p' "$1"; }
ffmpeg_package=$(version "${dscs[0]}")

# The source archive.
name=vantrel-$vantrel_version-ffmpeg-source
rm -rf "$dest"
mkdir -p "$dest/source/$name"
cp "${files[@]}" "$here/deps/ffmpeg/build.sh" "$here/deps/old-glibc.h" "$dest/source/$name/"
cat >"$dest/source/$name/README.txt" <<SOURCE
The corresponding source of the ffmpeg programs that Vantrel $vantrel_version carries: FFmpeg, and
zlib and bzip2, which are linked into them.

  ffmpeg_*.dsc, *.orig.tar.xz(.asc), *.debian.tar.xz   $(suite_name "$(pinned ffmpeg 1)")'s source package ffmpeg $ffmpeg_package
  zlib_*.dsc, *.orig.tar.gz, *.debian.tar.xz           $(suite_name "$(pinned zlib 1)")'s source package zlib $(version "${dscs[1]}")
  bzip2_*.dsc, *.orig.tar.gz, *.debian.tar.bz2         $(suite_name "$(pinned bzip2 1)")'s source package bzip2 $(version "${dscs[2]}")
                                                       (all three exactly as apt downloaded them)
  build.sh                                             the script that builds each program from
                                                       them, with the configure line of each
  old-glibc.h                                          included first in the Linux programs'
                                                       files (the maths functions by their older
                                                       symbol versions)

To build them again, unpack this archive, then in its folder run

  ./build.sh OUT TARGET

with one of these targets, on the system and with the packages named:

  windows-x64    Debian 12, g++-mingw-w64-x86-64-posix make dpkg-dev: OUT/windows-x64/ffmpeg.exe
  linux-x86_64   Debian 11, build-essential dpkg-dev: OUT/linux-x86_64/ffmpeg
  linux-arm64    Debian 11, build-essential dpkg-dev gcc-aarch64-linux-gnu: OUT/linux-arm64/ffmpeg

Each is then, byte for byte, the ffmpeg of Vantrel $vantrel_version for that system, given the
versions of the packages that BUILDINFO, beside the release, names.
SOURCE
release_times "$dest/source"
chmod 755 "$dest/source/$name/build.sh"
tar_xz "$dest/source" "$name" "$dest/$name.tar.xz"
rm -rf "$dest/source"

[ ${#targets[@]} -gt 0 ] || exit 0

# The tools each target is built with, and the packages of the headers it reads (the check after
# the build finds any other), by their packages' versions.
toolchain() {
  case $1 in
    windows-x64)
      toolchain_key "$host_windows-gcc-posix" "$host_windows-g++-posix" "$host_windows-ar" \
        "$host_windows-strip" "$host_windows-objdump"
      ;;
    linux-x86_64)
      toolchain_key gcc ar strip readelf
      ;;
    linux-arm64)
      toolchain_key "$host_arm64-gcc" "$host_arm64-ar" "$host_arm64-strip"
      ;;
    *) echo "ffmpeg: no target $1" >&2; return 1 ;;
  esac
  compiler_headers_key "$(compiler_of "$1")"
  # shellcheck disable=SC2046
  dpkg-query -W -f='${Package} ${Version}\n' $(target_packages "$1")
}
host_windows=x86_64-w64-mingw32 host_arm64=aarch64-linux-gnu
compiler_of() {
  case $1 in
    windows-x64) echo "$host_windows-gcc-posix" ;;
    linux-x86_64) echo gcc ;;
    linux-arm64) echo "$host_arm64-gcc" ;;
  esac
}
target_packages() {
  case $1 in
    windows-x64) echo mingw-w64-x86-64-dev mingw-w64-common ;;
    linux-x86_64) echo libc6-dev linux-libc-dev ;;
    linux-arm64) echo libc6-dev-arm64-cross linux-libc-dev-arm64-cross ;;
  esac
}
key=$( { sha256sum "${files[@]}" | cut -d' ' -f1; printf '%s\n' "${targets[@]}"
  for target in "${targets[@]}"; do toolchain "$target"; done
  toolchain_key dpkg-source make
  sha256sum <"$here/deps/ffmpeg/build.sh"; sha256sum <"$here/deps/old-glibc.h"; } | cache_key)
upstream=${ffmpeg_package#*:}
upstream=${upstream%%-*}

# The archive unpacked in a folder of its own, and its build.sh run there.
build() {
  local into=$1
  unpacked=$(mktemp -d)
  # Not a local: the trap runs when the build's subshell ends, outside this function.
  trap 'rm -rf "$unpacked"' EXIT
  tar -C "$unpacked" -xJf "$dest/$name.tar.xz"
  JOBS=$vantrel_jobs "$unpacked/$name/build.sh" "$into" "${targets[@]}"
}
built=$vantrel_cache/ffmpeg/$upstream-$key
cache_entry "$built" build
# The key names every package whose headers each target's build read.
for target in "${targets[@]}"; do
  # shellcheck disable=SC2046
  packages_cover "$built/$target/headers-read.txt" $(target_packages "$target") \
    "$(compiler_headers_key "$(compiler_of "$target")" | cut -d' ' -f1)" ||
    { echo "ffmpeg: the key of $built misses packages the $target build read" >&2; exit 1; }
done
cp -r "$built"/. "$dest/"
