#!/usr/bin/env bash
# Builds the Windows release a second time and compares every byte with the first build: from a
# clone of the same commit, in another folder, in another time zone and under another umask, at a
# later time.
#   check-reproducible.sh [--full] BUILD_WIN
# BUILD_WIN holds the first build (scripts/build-windows.sh makes it when it holds none). The
# second build takes Tcl/Tk and FFmpeg from the cache, so what is rebuilt is the packaging: the
# program, the zip, the installer and the source archive. With --full it has a cache of its own
# and builds Tcl/Tk and FFmpeg again too. The files compared: vantrel_gui.exe, ffmpeg.exe, the
# zip, the installer and FFmpeg's source archive. Where they differ, diffoscope (when installed)
# shows how; the second build is then kept for a look.
set -euo pipefail
full=0
if [ "${1:-}" = --full ]; then
  full=1
  shift
fi
first=${1:-build-win}
root=$(pwd)
# shellcheck source=scripts/common.sh
. scripts/common.sh
if ! git diff --quiet HEAD; then
  echo "check-reproducible: the checkout has changes that are not committed; a release is built" \
    "from a commit" >&2
  exit 1
fi
[ -f "$first/SHA256SUMS" ] || bash scripts/build-windows.sh "$first" OFF
first=$(cd "$first" && pwd)
second=$(mktemp -d "${TMPDIR:-/tmp}/vantrel rebuild.XXXXXX")
git clone -q --no-local "$root" "$second/source 2"
git -C "$second/source 2" checkout -q "$(git rev-parse HEAD)"
cache=()
[ "$full" = 1 ] && cache=(VANTREL_CACHE="$second/cache 2")
echo "== a second build in $second, umask 077, time zone Asia/Shanghai$([ "$full" = 1 ] && echo ', a cache of its own')"
(cd "$second/source 2" && umask 077 &&
  env "${cache[@]}" TZ=Asia/Shanghai bash scripts/build-windows.sh "$second/build 2" OFF >"$second/build.log" 2>&1) ||
  { tail -n 30 "$second/build.log" >&2; echo "check-reproducible: the second build failed" >&2; exit 1; }
v=$vantrel_version
files=(dist/vantrel/vantrel_gui.exe dist/vantrel/ffmpeg.exe "vantrel-$v-windows-x64.zip"
  "vantrel-$v-windows-x64-setup.exe" "vantrel-$v-ffmpeg-source.tar.xz")
differ=0
for f in "${files[@]}"; do
  a=$(sha256sum <"$first/$f" | cut -d' ' -f1)
  b=$(sha256sum <"$second/build 2/$f" | cut -d' ' -f1)
  if [ "$a" = "$b" ]; then
    echo "same      $a  $f"
  else
    echo "DIFFERENT $a $b  $f"
    differ=1
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "$first/$f" "$second/build 2/$f" | head -n 60 || true
    fi
  fi
done
if [ "$differ" = 1 ]; then
  echo "check-reproducible: the builds differ; the second is kept in $second" >&2
  exit 1
fi
rm -rf "$second"
echo "== the two builds are the same, byte for byte"
