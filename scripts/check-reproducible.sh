#!/usr/bin/env bash
# Builds the releases a second time and compares every byte with the first builds: from a clone
# of the same commit, in another folder, in another time zone and under another umask, at a later
# time.
#   check-reproducible.sh [--full] BUILD_WIN BUILD_LINUX
# BUILD_WIN and BUILD_LINUX hold the first builds, brought up to date with the checkout first
# (scripts/build-windows.sh and build-linux.sh, which build only what changed). The second build takes Tcl/Tk and FFmpeg from the cache, so
# what is rebuilt is the packaging: the programs, the zip, the installer, the source archive and
# the Linux tarball. With --full it has a cache of its own and builds Tcl/Tk and FFmpeg again too.
# The files compared: vantrel_gui.exe, ffmpeg.exe, the zip, the installer and FFmpeg's source
# archive; the Linux vantrel_gui and its tarball. Where they differ, diffoscope (when installed)
# shows how; the second build is then kept for a look.
set -euo pipefail
full=0
if [ "${1:-}" = --full ]; then
  full=1
  shift
fi
first=${1:-build-win}
first_linux=${2:-build-linux}
root=$(pwd)
# shellcheck source=scripts/common.sh
. scripts/common.sh
if ! git diff --quiet HEAD; then
  echo "check-reproducible: the checkout has changes that are not committed; a release is built" \
    "from a commit" >&2
  exit 1
fi
windows_tests=OFF
grep -q '^VANTREL_TESTS:BOOL=ON' "$first/CMakeCache.txt" 2>/dev/null && windows_tests=ON
bash scripts/build-windows.sh "$first" "$windows_tests" >/dev/null
bash scripts/build-linux.sh "$first_linux" >/dev/null
first=$(cd "$first" && pwd)
first_linux=$(cd "$first_linux" && pwd)
second=$(mktemp -d "${TMPDIR:-/tmp}/vantrel rebuild.XXXXXX")
git clone -q --no-local "$root" "$second/source 2"
git -C "$second/source 2" checkout -q "$(git rev-parse HEAD)"
cache=()
# Tcl's and FFmpeg's configure scripts take no spaces in the cache's path.
second_cache=
if [ "$full" = 1 ]; then
  second_cache=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-cache.XXXXXX")
  cache=(VANTREL_CACHE="$second_cache")
fi
echo "== a second build in $second, umask 077, time zone Asia/Shanghai$([ "$full" = 1 ] && echo ', a cache of its own')"
(cd "$second/source 2" && umask 077 &&
  env "${cache[@]}" TZ=Asia/Shanghai bash scripts/build-windows.sh "$second/build 2" OFF &&
  env "${cache[@]}" TZ=Asia/Shanghai bash scripts/build-linux.sh "$second/linux 2") \
  >"$second/build.log" 2>&1 ||
  { tail -n 30 "$second/build.log" >&2; echo "check-reproducible: the second build failed" >&2; exit 1; }
v=$vantrel_version
differ=0
compare() {
  local one=$1 two=$2 f a b
  shift 2
  for f in "$@"; do
    a=$(sha256sum <"$one/$f" | cut -d' ' -f1)
    b=$(sha256sum <"$two/$f" | cut -d' ' -f1)
    if [ "$a" = "$b" ]; then
      echo "same      $a  $f"
    else
      echo "DIFFERENT $a $b  $f"
      differ=1
      if command -v diffoscope >/dev/null; then
        diffoscope --text - "$one/$f" "$two/$f" | head -n 60 || true
      fi
    fi
  done
}
compare "$first" "$second/build 2" dist/vantrel/vantrel_gui.exe dist/vantrel/ffmpeg.exe \
  "vantrel-$v-windows-x64.zip" "vantrel-$v-windows-x64-setup.exe" "vantrel-$v-ffmpeg-source.tar.xz"
compare "$first_linux" "$second/linux 2" dist/vantrel/vantrel_gui "vantrel-$v-linux-x86_64.tar.xz"
if [ "$differ" = 1 ]; then
  echo "check-reproducible: the builds differ; the second is kept in $second" >&2
  exit 1
fi
rm -rf "$second" ${second_cache:+"$second_cache"}
echo "== the two builds are the same, byte for byte"
