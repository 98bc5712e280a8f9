#!/usr/bin/env bash
# The ffmpeg program of a Debian release, as that release ships it, for comparing another build
# of FFmpeg with it (the Windows build's tests compare ffmpeg.exe with Debian 13's).
#   debian-ffmpeg.sh VERSION   prints the path of a program that runs that release's ffmpeg
# On a machine of that release it is the system's own ffmpeg. Elsewhere the release's ffmpeg
# package and every package it depends on are downloaded from the archive the machine's apt
# sources name (apt checks them against the release's signed index) and unpacked into the cache,
# keyed by the exact packages; the program runs them with the release's own dynamic loader and
# libraries, so nothing of the machine's libraries takes part. Needs no root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in common apt cache; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
release=${1:?usage: debian-ffmpeg.sh VERSION}
codename=$(apt_codename "$release")
if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = "$release" ]; then
  command -v ffmpeg || { echo "debian-ffmpeg: this Debian $release has no ffmpeg" >&2; exit 1; }
  exit 0
fi
apt_state "$codename" binary amd64
state=$vantrel_cache/apt/$codename-binary-amd64
# The packages' file names, listed against an empty download folder so that every one is named.
listing=$(mktemp -d)
trap 'rm -rf "$listing"' EXIT
mkdir -p "$listing/partial"
mapfile -t debs < <(apt-get "${apt[@]}" -o "Dir::Cache::Archives=$listing" install \
  --print-uris -qq -y ffmpeg | awk '{ print $2 }' | sorted)
[ ${#debs[@]} -gt 0 ] || { echo "debian-ffmpeg: no packages for ffmpeg in $codename" >&2; exit 1; }
key=$(printf '%s\n' "${debs[@]}" | cache_key)

unpack() {
  local root=$1 deb dir libs
  apt-get "${apt[@]}" install --download-only -qq -y ffmpeg >"$root.download.log" 2>&1 ||
    { tail -n 20 "$root.download.log" >&2; return 1; }
  rm -f "$root.download.log"
  for deb in "${debs[@]}"; do dpkg-deb -x "$state/archives/$deb" "$root"; done
  rm -f "$state/archives/"*.deb
  # The entry is moved into place whole: the wrapper names the place it will have.
  local final=$vantrel_cache/ffmpeg-debian-$release/$key
  libs=$final/usr/lib/x86_64-linux-gnu:$final/lib/x86_64-linux-gnu
  for dir in "$root"/usr/lib/x86_64-linux-gnu/*/; do
    # Libraries some packages keep in a folder of their own (BLAS, LAPACK, pulseaudio).
    ls "$dir"*.so* >/dev/null 2>&1 && libs=$libs:$final/usr/lib/x86_64-linux-gnu/$(basename "$dir")
  done
  cat >"$root/ffmpeg" <<WRAPPER
#!/bin/sh
# Debian $release's ffmpeg with its own loader and libraries.
exec "$final/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2" --library-path "$libs" \\
  "$final/usr/bin/ffmpeg" "\$@"
WRAPPER
  chmod +x "$root/ffmpeg"
}
cache_entry "$vantrel_cache/ffmpeg-debian-$release/$key" unpack
"$vantrel_cache/ffmpeg-debian-$release/$key/ffmpeg" -version >/dev/null ||
  { echo "debian-ffmpeg: the unpacked ffmpeg does not run" >&2; exit 1; }
echo "$vantrel_cache/ffmpeg-debian-$release/$key/ffmpeg"
