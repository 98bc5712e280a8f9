#!/usr/bin/env bash
# Gathers every download into one folder, with the one SHA256SUMS a user checks them against and
# the BUILDINFO of both builds.
#   release.sh BUILD_WIN BUILD_LINUX OUT
set -euo pipefail
win=${1:?usage: release.sh BUILD_WIN BUILD_LINUX OUT}
linux=${2:?usage: release.sh BUILD_WIN BUILD_LINUX OUT}
out=${3:?usage: release.sh BUILD_WIN BUILD_LINUX OUT}
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/common.sh"
v=$vantrel_version
files=("$win/vantrel-$v-windows-x64-setup.exe" "$win/vantrel-$v-windows-x64.zip"
  "$linux/vantrel-$v-linux-x86_64.tar.xz" "$win/vantrel-$v-ffmpeg-source.tar.xz")
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "release: $f is missing (make windows, make linux)" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out"
cp "${files[@]}" "$out/"
(cd "$out" && sha256sum vantrel-"$v"-*) >"$out/SHA256SUMS"
{ cat "$win/BUILDINFO"; echo; echo "----"; echo; cat "$linux/BUILDINFO"; } >"$out/BUILDINFO"
echo "release: $out"
cat "$out/SHA256SUMS"
