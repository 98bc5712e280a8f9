#!/usr/bin/env bash
# Builds the downloadable Linux program: vantrel_gui as one file, with Tcl/Tk linked in
# statically and their script library and tkdnd carried inside it and served to Tcl from there,
# as the Windows program does; and beside it an ffmpeg of its own, static but for the C library,
# built from the release's FFmpeg source archive (deps/ffmpeg.sh), so that the first merge works
# on a machine where nothing was installed. Both are built in a root of Debian 11 (bullseye, cached
# like the test systems, lib/fresh.sh) with its GCC 10 and C library, and with the maths functions whose
# symbols glibc 2.29 renewed bound to their older versions (deps/old-glibc.h), so that it needs
# no symbol version newer than GLIBC_2.28 and runs on the C library of the oldest desktops our
# users have (UOS V20, deepin 20, Kylin V10) and on every newer one; the build checks this.
# For 64-bit PCs (x86_64) and, cross-built with the same C library and the same checks, for 64-bit
# ARM (arm64: Kunpeng, Phytium):
#   $out/dist/vantrel, $out/dist-arm64/vantrel        the folder each tarball holds
#   $out/vantrel-VERSION-linux-x86_64.tar.xz          that folder as one tarball, for each
#   $out/vantrel-VERSION-linux-arm64.tar.xz
#   $out/vantrel-VERSION-ffmpeg-source.tar.xz         FFmpeg's corresponding source, as the LGPL
#                                                     asks (the Windows release's own)
#   $out/SHA256SUMS, $out/BUILDINFO                   their SHA-256, and what a rebuild needs
# The folder: vantrel_gui, ffmpeg, README.txt (Chinese first, then English),
# THIRD-PARTY-NOTICES.txt, licenses/ and install-menu-entry.sh, which adds a menu entry and the icon for the current user
# (and takes them away with --remove).
#
# Reproducible as the Windows release is: pinned sources, build folders mapped out, the commit's
# time (SOURCE_DATE_EPOCH) for every file of the tarball, sorted, with fixed owners and modes.
#   linux.sh [OUT]   (OUT is build-linux unless named; needs root or sudo for the build root;
#                    VANTREL_LINUX_ARCHES="x86_64" builds that architecture alone)
set -euo pipefail
out=${1:-build-linux}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
for lib in common apt cache archive root fresh; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
root=$vantrel_root
export VANTREL_CACHE=$vantrel_cache VANTREL_CACHE_LOG=$out/cache-entries.txt
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export VANTREL_COMMIT=${VANTREL_COMMIT:-$(git -C "$root" rev-parse HEAD)}
# Whether the tree differs from the commit, which BUILDINFO says (the build root has no git).
export VANTREL_UNCOMMITTED=${VANTREL_UNCOMMITTED:-$(tree_changes "$root")}
export TZ=UTC LC_ALL=C
# The architectures built (a release has both; VANTREL_LINUX_ARCHES may name one, and BUILDINFO
# then names that one).
arches=${VANTREL_LINUX_ARCHES:-x86_64 arm64}
for arch in $arches; do
  case $arch in x86_64 | arm64) ;; *) echo "linux: no architecture $arch" >&2; exit 2 ;; esac
done

# What the build root has beyond the minimal system: the compilers (and those for arm64), CMake,
# the libraries' headers (and, by multiarch, arm64's), the JSON library, and the tools of the
# icons and the tarball. The headers of ATK, its bridge and D-Bus are for the screen readers,
# whose libraries the program loads only where the desktop's accessibility is on: it links none
# of them.
build_packages=(build-essential cmake pkg-config libx11-dev libxft-dev libxext-dev
  libfontconfig-dev libfreetype-dev zlib1g-dev nlohmann-json3-dev librsvg2-bin xz-utils dpkg-dev
  libatk-bridge2.0-dev libdbus-1-dev
  gcc-aarch64-linux-gnu g++-aarch64-linux-gnu
  libx11-dev:arm64 libxft-dev:arm64 libxext-dev:arm64 libfontconfig-dev:arm64 libfreetype-dev:arm64
  zlib1g-dev:arm64 libatk-bridge2.0-dev:arm64 libdbus-1-dev:arm64)
# The build root is entered in a mount and a process namespace of its own, whose mounts (/proc,
# /dev, the checkout, the cache and the output) go with its last process: a build that is killed
# leaves none behind, in the cache or pointing into the checkout. Killing the script kills the
# build with it (its namespace's first process is told so, and the rest go with that one).
if [ "${VANTREL_BUILD_ROOT:-}" = mounted ]; then
  fresh_root "$VANTREL_BUILD_BASE" "$VANTREL_BUILD_ROOT_DIR"
  # The checkout, the cache and the output at the paths they have here, so that the build's file
  # names are the same inside and out.
  for path in "$root" "$vantrel_cache" "$out"; do
    mkdir -p "$VANTREL_BUILD_ROOT_DIR$path"
    mount --bind "$path" "$VANTREL_BUILD_ROOT_DIR$path"
  done
  exec chroot "$VANTREL_BUILD_ROOT_DIR" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    VANTREL_BUILD_ROOT=inside VANTREL_CACHE="$vantrel_cache" VANTREL_CACHE_LOG="$VANTREL_CACHE_LOG" \
    VANTREL_JOBS="$vantrel_jobs" VANTREL_COMMIT="$VANTREL_COMMIT" VANTREL_LINUX_ARCHES="$arches" \
    VANTREL_UNCOMMITTED="$VANTREL_UNCOMMITTED" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" \
    bash "$here/release/linux.sh" "$out"
fi
if [ "${VANTREL_BUILD_ROOT:-}" != inside ]; then
  : >"$VANTREL_CACHE_LOG"
  bash "$here/setup.sh" linux-release
  # The sources, fetched and checked here: the build root reaches no archive.
  for package in tcl8.6 tk8.6 tkdnd tkdnd:arm64; do
    fetch_pinned "$vantrel_cache/sources/$([[ $package == tkdnd* ]] && echo tkdnd || echo tcltk)" \
      "$package" >/dev/null
  done
  # FFmpeg's source archive, made here as the Windows release makes it (and so the same bytes);
  # the build root builds the programs from its contents.
  bash "$here/deps/ffmpeg.sh" "$out/ffmpeg-source"
  cp "$out/ffmpeg-source/vantrel-$vantrel_version-ffmpeg-source.tar.xz" "$out/"
  base=$(fresh_base 11 "${build_packages[@]}")
  # The build roots of builds that were killed, removed as root (as they were made): each build
  # holds the lock beside its root while it runs.
  for stale in "$vantrel_cache"/build-root.*/; do
    stale=${stale%/}
    [ -d "$stale" ] || continue
    { flock -n 9 && fresh_remove "$stale" && rm -f "$stale.lock"; } 9>>"$stale.lock" || true
  done
  build_root=$(mktemp -d "$vantrel_cache/build-root.XXXXXX")
  exec {held}>"$build_root.lock"
  flock "$held"
  trap 'fresh_remove "$build_root"; rm -f "$build_root.lock"' EXIT
  as_root setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child \
    env VANTREL_BUILD_ROOT=mounted VANTREL_BUILD_BASE="$base" VANTREL_BUILD_ROOT_DIR="$build_root" \
    VANTREL_CACHE="$vantrel_cache" VANTREL_CACHE_LOG="$VANTREL_CACHE_LOG" VANTREL_JOBS="$vantrel_jobs" \
    VANTREL_COMMIT="$VANTREL_COMMIT" VANTREL_LINUX_ARCHES="$arches" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" \
    VANTREL_UNCOMMITTED="$VANTREL_UNCOMMITTED" bash "$here/release/linux.sh" "$out"
  exit 0
fi

# One architecture's folder and tarball: x86_64 (this machine's) or arm64 (cross-built).
build_arch() {
local arch=$1 suffix= cross=() strip=strip loader pin=tkdnd
if [ "$arch" = arm64 ]; then
  suffix=-arm64 strip=aarch64-linux-gnu-strip loader='ld-linux-aarch64\.so\.1' pin=tkdnd:arm64
  cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake")
else
  loader='ld-linux-x86-64\.so\.2'
fi
prefix=$(bash "$here/deps/tcltk-linux.sh" "$arch")
# tkdnd as Debian 12 builds it, checked against the pinned hash.
deb=$(fetch_pinned "$vantrel_cache/sources/tkdnd" "$pin")
unpack_deb() { dpkg-deb -x "$deb" "$1/root"; }
tkdnd=$vantrel_cache/tkdnd-linux/$(sha256sum <"$deb" | cut -c1-16)
cache_entry "$tkdnd" unpack_deb

build=$out/build$suffix
cmake -S "$root" -B "$build" "${cross[@]}" -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF \
  -DVANTREL_REPRODUCIBLE=ON -DVANTREL_TCLTK_PREFIX="$prefix" \
  -DVANTREL_FORCE_INCLUDE="$here/deps/old-glibc.h" \
  -DVANTREL_TKDND_DIR="$tkdnd/root/usr/lib/tkdnd2.6" \
  -DVANTREL_TCL_LIBRARY_UNUSED="$tcl_library_unused" >/dev/null
cmake --build "$build" -j"$vantrel_jobs" --target vantrel_gui
bash "$here/deps/ffmpeg.sh" "$out/ffmpeg$suffix" "linux-$arch"

version=$vantrel_version
dist=$out/dist$suffix/vantrel
rm -rf "$out/dist$suffix"
mkdir -p "$dist/licenses"
$strip -o "$dist/vantrel_gui" "$build/vantrel_gui"
cp "$out/ffmpeg$suffix/linux-$arch/ffmpeg" "$dist/ffmpeg"

# What each program needs of the system: the C library, and for the window X11 and its font
# libraries and zlib. Before glibc 2.34, dlopen and the threads lived in libraries of their own.
# The tkdnd that vantrel_gui carries inside itself, and loads at run time, is a third ELF file and
# is held to the same: the C library and X11.
c_library="libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|$loader"
tkdnd_library=$tkdnd/root/usr/lib/tkdnd2.6/libtkdnd2.6.so
declare -A file=([vantrel_gui]="$dist/vantrel_gui" [ffmpeg]="$dist/ffmpeg" [tkdnd]="$tkdnd_library")
declare -A allowed=(
  [vantrel_gui]="^($c_library|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libX11\.so\.6|libXft\.so\.2|libXrender\.so\.1|libXext\.so\.6|libfontconfig\.so\.1|libfreetype\.so\.6|libz\.so\.1)\$"
  [ffmpeg]="^($c_library)\$"
  [tkdnd]="^($c_library|libX11\.so\.6)\$")
declare -A needed glibc
for program in vantrel_gui ffmpeg tkdnd; do
  elf_check "linux: $program" "${file[$program]}" "${allowed[$program]}"
  needed[$program]=$elf_needed glibc[$program]=$elf_glibc
done

# The licences of what the program carries, and a notice naming each component.
tcltk_version=$(cat "$prefix/notices/tcltk-version")
json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
gcc_version=$(toolchain_key g++ | cut -d' ' -f2)
ffmpeg_package=$(sed -n 's/^ffmpeg //p' "$out/ffmpeg$suffix/VERSION")
ffmpeg_version=${ffmpeg_package#*:}
ffmpeg_version=${ffmpeg_version%%-*}
ffmpeg_suite=$(suite_name "$(pinned ffmpeg 1)")
cp "$out/ffmpeg$suffix/licenses/FFmpeg-LGPL-2.1.txt" "$out/ffmpeg$suffix/licenses/bzip2.txt" \
  "$out/ffmpeg$suffix/licenses/zlib.txt" "$dist/licenses/"
cp "$prefix/notices/Tcl-license.terms" "$prefix/notices/Tk-license.terms" "$dist/licenses/"
cp "$tkdnd/root/usr/share/doc/tkdnd/copyright" "$dist/licenses/tkdnd-copyright.txt"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$dist/licenses/nlohmann-json-MIT.txt"
cp /usr/share/doc/libstdc++6/copyright "$dist/licenses/gcc-runtime-libraries.txt"
cat >"$dist/THIRD-PARTY-NOTICES.txt" <<NOTICE
Vantrel $version for Linux ($arch) carries these components of others, each under its own licence.
The licence texts are in the folder licenses/.

FFmpeg $ffmpeg_version (ffmpeg)
  Licence: GNU Lesser General Public License, version 2.1 or later (licenses/FFmpeg-LGPL-2.1.txt).
  Built from $ffmpeg_suite's source package ffmpeg $ffmpeg_package, without GPL or
  non-free parts, with zlib and bzip2 (below) as its only external libraries. The corresponding
  source, with the script that built ffmpeg from it and its configure line, is published beside
  this release as vantrel-$version-ffmpeg-source.tar.xz.

zlib (in ffmpeg, from $ffmpeg_suite's source package zlib $(sed -n 's/^zlib //p' "$out/ffmpeg$suffix/VERSION"))
  Licence: the zlib licence (licenses/zlib.txt).

bzip2 (in ffmpeg, from $ffmpeg_suite's source package bzip2 $(sed -n 's/^bzip2 //p' "$out/ffmpeg$suffix/VERSION"))
  Licence: a BSD-style licence (licenses/bzip2.txt).

Tcl/Tk $tcltk_version (built into vantrel_gui, with its script library), from Debian's testing
suite's source packages tcl8.6 $(pinned tcl8.6 4) and tk8.6 $(pinned tk8.6 4)
  Licence: the Tcl/Tk licence, BSD-style (licenses/Tcl-license.terms, licenses/Tk-license.terms).

tkdnd 2.6 (carried inside vantrel_gui), Debian 12's package tkdnd $(pinned "$pin" 4), as Debian built it
  Licence: BSD-style (licenses/tkdnd-copyright.txt).

nlohmann/json $json_version (built into vantrel_gui)
  Licence: MIT (licenses/nlohmann-json-MIT.txt).

The GCC runtime libraries (libstdc++ and libgcc, $gcc_version), linked in (libgcc into both
programs, libstdc++ into vantrel_gui)
  Licence: GPL 3 with the GCC Runtime Library Exception, which lets programs that GCC compiled
  carry them under any terms (licenses/gcc-runtime-libraries.txt).
NOTICE
if [ "$arch" = arm64 ]; then
  system_zh=" 64 位 ARM（arm64，鲲鹏、飞腾等）" system_en=" 64-bit ARM (arm64: Kunpeng, Phytium and the like)"
else
  system_zh=" 64 位 x86（x86_64）" system_en=" 64-bit x86 (x86_64)"
fi
sed -e "s/@VERSION@/$version/g" -e "s/@FFMPEG_VERSION@/$ffmpeg_version/g" -e "s/@ARCH@/$arch/g" \
  -e "s/@SYSTEM_ZH@/$system_zh/g" -e "s/@SYSTEM_EN@/$system_en/g" \
  "$root/data/README-linux.txt" >"$dist/README.txt"
# The menu entry's script, with the desktop entry and the icon written into it.
bash "$here/release/menu-entry.sh" "$dist/install-menu-entry.sh"

# The tarball: sorted names, the commit's time, fixed owners and modes, whatever the umask.
release_times "$dist"
chmod 755 "$dist/vantrel_gui" "$dist/ffmpeg" "$dist/install-menu-entry.sh"
tarball=$out/vantrel-$version-linux-$arch.tar.xz
tar_xz "$out/dist$suffix" vantrel "$tarball"
for program in vantrel_gui ffmpeg tkdnd; do
  echo "program: ${file[$program]} ($(stat -c %s "${file[$program]}") bytes; needs: ${needed[$program]}; the newest C library symbol: ${glibc[$program]})"
done
echo "release: $tarball ($(stat -c %s "$tarball") bytes)"
}
listed=()
for arch in $arches; do
  build_arch "$arch"
  listed+=("vantrel-$vantrel_version-linux-$arch.tar.xz")
done
(cd "$out" && sha256sum "${listed[@]}" "vantrel-$vantrel_version-ffmpeg-source.tar.xz") >"$out/SHA256SUMS"
VANTREL_LINUX_ARCHES=$arches bash "$here/release/buildinfo.sh" linux >"$out/BUILDINFO"
