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
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/common.sh
. "$here/common.sh"
release=${1:?usage: debian-ffmpeg.sh VERSION}
codename=$(bash "$here/apt-sources.sh" codename "$release")
if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = "$release" ]; then
  command -v ffmpeg || { echo "debian-ffmpeg: this Debian $release has no ffmpeg" >&2; exit 1; }
  exit 0
fi
state=$vantrel_cache/apt/$codename-binary
mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/sources.list.d"
bash "$here/apt-sources.sh" list-for "$codename" deb >"$state/sources.list"
[ -s "$state/sources.list" ] || { echo "debian-ffmpeg: the machine's apt sources name no archive" >&2; exit 1; }
: >"$state/status"
# An apt of its own that holds nothing installed: it downloads the whole closure of ffmpeg.
apt=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/sources.list.d"
  -o "Dir::State::Lists=$state/lists" -o "Dir::Cache::Archives=$state/archives"
  -o "Dir::State::status=$state/status" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "APT::Architecture=amd64" -o "APT::Install-Recommends=false" -o "Debug::NoLocking=true")
if [ -z "$(find "$state/updated" -mmin -360 2>/dev/null)" ]; then
  apt-get "${apt[@]}" update >"$state/update.log" 2>&1 || { tail -n 20 "$state/update.log" >&2; exit 1; }
  touch "$state/updated"
fi
# The packages' file names, listed against an empty download folder so that every one is named.
mkdir -p "$state/listing/partial"
mapfile -t debs < <(apt-get "${apt[@]}" -o "Dir::Cache::Archives=$state/listing" install \
  --print-uris -qq -y ffmpeg | awk '{ print $2 }' | sort)
[ ${#debs[@]} -gt 0 ] || { echo "debian-ffmpeg: no packages for ffmpeg in $codename" >&2; exit 1; }
key=$(printf '%s\n' "${debs[@]}" | sha256sum | cut -c1-16)
root=$vantrel_cache/ffmpeg-debian-$release/$key
if [ ! -f "$root/.unpacked" ]; then
  apt-get "${apt[@]}" install --download-only -qq -y ffmpeg >"$state/download.log" 2>&1 ||
    { tail -n 20 "$state/download.log" >&2; exit 1; }
  rm -rf "$root"
  mkdir -p "$root"
  for deb in "${debs[@]}"; do dpkg-deb -x "$state/archives/$deb" "$root"; done
  libs=$root/usr/lib/x86_64-linux-gnu:$root/lib/x86_64-linux-gnu
  for dir in "$root"/usr/lib/x86_64-linux-gnu/*/; do
    # Libraries some packages keep in a folder of their own (BLAS, LAPACK, pulseaudio).
    ls "$dir"*.so* >/dev/null 2>&1 && libs=$libs:${dir%/}
  done
  cat >"$root/ffmpeg" <<WRAPPER
#!/bin/sh
# Debian $release's ffmpeg with its own loader and libraries.
exec "$root/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2" --library-path "$libs" \\
  "$root/usr/bin/ffmpeg" "\$@"
WRAPPER
  chmod +x "$root/ffmpeg"
  "$root/ffmpeg" -version >/dev/null || { echo "debian-ffmpeg: the unpacked ffmpeg does not run" >&2; exit 1; }
  rm -f "$state/archives/"*.deb
  touch "$root/.unpacked"
fi
echo "$root/ffmpeg"
