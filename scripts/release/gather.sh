#!/usr/bin/env bash
# Gathers every download into one folder, with the one SHA256SUMS a user checks them against and
# the BUILDINFO of both builds. Each build must come from the commit checked out (its BUILDINFO
# says which) and must still hold what its own SHA256SUMS lists.
#   gather.sh BUILD_WIN BUILD_LINUX OUT
set -euo pipefail
win=${1:?usage: gather.sh BUILD_WIN BUILD_LINUX OUT}
linux=${2:?usage: gather.sh BUILD_WIN BUILD_LINUX OUT}
out=${3:?usage: gather.sh BUILD_WIN BUILD_LINUX OUT}
# shellcheck source=scripts/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
v=$vantrel_version
head=$(git -C "$vantrel_root" rev-parse HEAD)
files=()
for build in "$win" "$linux"; do
  [ -f "$build/SHA256SUMS" ] && [ -f "$build/BUILDINFO" ] ||
    { echo "gather: $build holds no release (make windows, make linux)" >&2; exit 1; }
  commit=$(sed -n 's/^Source: commit \([0-9a-f]*\) .*/\1/p' "$build/BUILDINFO")
  [ "$commit" = "$head" ] ||
    { echo "gather: $build was built from ${commit:-an unknown commit}, not from $head; build it again" >&2; exit 1; }
  ! grep -q '^Source: .*not committed' "$build/BUILDINFO" ||
    { echo "gather: $build was built from a tree with changes that were not committed; commit them and build it again" >&2; exit 1; }
  (cd "$build" && sha256sum --quiet --strict -c SHA256SUMS) ||
    { echo "gather: $build no longer holds what its SHA256SUMS lists" >&2; exit 1; }
  while read -r _ name; do files+=("$build/$name"); done <"$build/SHA256SUMS"
done
expected=("vantrel-$v-windows-x64-setup.exe" "vantrel-$v-windows-x64.zip"
  "vantrel-$v-linux-x86_64.tar.xz" "vantrel-$v-linux-arm64.tar.xz" "vantrel-$v-ffmpeg-source.tar.xz")
for name in "${expected[@]}"; do
  # Not a pipe into grep -q, which may leave the writer to die of a closed pipe (pipefail).
  grep -q -F "/$name" <<<"$(printf '%s\n' "${files[@]}")" || { echo "gather: no $name" >&2; exit 1; }
done
# A file both builds publish (FFmpeg's source archive) must be one file.
declare -A seen
for file in "${files[@]}"; do
  name=$(basename "$file")
  if [ -n "${seen[$name]:-}" ]; then
    cmp -s "${seen[$name]}" "$file" ||
      { echo "gather: $name differs between $(dirname "${seen[$name]}") and $(dirname "$file")" >&2; exit 1; }
  fi
  seen[$name]=$file
done
rm -rf "$out"
mkdir -p "$out"
cp "${seen[@]}" "$out/"
mapfile -t names < <(cd "$out" && ls | sorted)
(cd "$out" && sha256sum "${names[@]}") >"$out/SHA256SUMS"
{ cat "$win/BUILDINFO"; echo; echo "----"; echo; cat "$linux/BUILDINFO"; } >"$out/BUILDINFO"
echo "release: $out"
cat "$out/SHA256SUMS"
