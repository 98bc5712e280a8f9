#!/usr/bin/env bash
# make release's gathering of both builds' downloads into one folder: with both builds of the
# checked-out commit, it holds every download once, with one SHA256SUMS that checks; it refuses a
# build of another commit, a build from a tree with changes that were not committed, a build whose
# files no longer match its own SHA256SUMS, a missing download, and an FFmpeg source archive that
# the two builds hold in different bytes; and a tree with a file that git does not track counts
# as changed.
#   gather_test.sh SOURCE_DIR   (a CTest test)
set -uo pipefail
src=${1:?usage: gather_test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
head=$(git -C "$src" rev-parse HEAD)
# shellcheck source=scripts/lib/common.sh
. "$src/scripts/lib/common.sh"
v=$vantrel_version

# Two builds as make windows and make linux leave them.
builds() {
  rm -rf "$work/win" "$work/linux" "$work/release"
  mkdir -p "$work/win" "$work/linux"
  for build in win linux; do
    printf 'Vantrel %s\n\nSource: commit %s of the Vantrel repository.\n' "$v" "$head" >"$work/$build/BUILDINFO"
  done
  echo installer >"$work/win/vantrel-$v-windows-x64-setup.exe"
  echo zip >"$work/win/vantrel-$v-windows-x64.zip"
  echo source >"$work/win/vantrel-$v-ffmpeg-source.tar.xz"
  echo x86_64 >"$work/linux/vantrel-$v-linux-x86_64.tar.xz"
  echo arm64 >"$work/linux/vantrel-$v-linux-arm64.tar.xz"
  echo source >"$work/linux/vantrel-$v-ffmpeg-source.tar.xz"
}
sums() {
  local build
  for build in win linux; do
    (cd "$work/$build" && sha256sum -- vantrel-*) >"$work/$build/SHA256SUMS"
  done
}
gather() { bash "$src/scripts/release/gather.sh" "$work/win" "$work/linux" "$work/release" >"$work/out" 2>&1; }

builds
sums
if gather; then
  listed=$(awk '{ print $2 }' "$work/release/SHA256SUMS" | tr '\n' ' ')
  [ "$listed" = "vantrel-$v-ffmpeg-source.tar.xz vantrel-$v-linux-arm64.tar.xz vantrel-$v-linux-x86_64.tar.xz vantrel-$v-windows-x64-setup.exe vantrel-$v-windows-x64.zip " ] ||
    fail "the release lists: $listed"
  (cd "$work/release" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the release's SHA256SUMS does not check"
  [ "$(grep -c '^Source: commit' "$work/release/BUILDINFO")" -eq 2 ] || fail "the BUILDINFO is not both builds'"
else
  fail "two builds of this commit were refused: $(cat "$work/out")"
fi

# Each fault, made after a good pair of builds, and what the refusal must name.
cases=(
  "the source archives differ|echo other >\"\$work/linux/vantrel-$v-ffmpeg-source.tar.xz\"; sums|ffmpeg-source.tar.xz differs"
  "a build of another commit|sed -i 's/commit [0-9a-f]*/commit 0000000/' \"\$work/linux/BUILDINFO\"|not from $head"
  "a build of a changed tree|VANTREL_UNCOMMITTED=1 VANTREL_COMMIT=$head SOURCE_DATE_EPOCH=0 bash \"$src/scripts/release/buildinfo.sh\" windows >\"\$work/win/BUILDINFO\"|not committed"
  "a file changed after its sums|sums; echo changed >\"\$work/win/vantrel-$v-windows-x64.zip\"|no longer holds"
  "no arm64 tarball|rm \"\$work/linux/vantrel-$v-linux-arm64.tar.xz\"; sums|no vantrel-$v-linux-arm64.tar.xz"
)
for case in "${cases[@]}"; do
  IFS='|' read -r what fault says <<<"$case"
  builds
  sums
  eval "$fault"
  if gather; then
    fail "$what: gathered"
  elif ! grep -q -F "$says" "$work/out"; then
    fail "$what: the refusal says: $(cat "$work/out")"
  fi
  [ ! -e "$work/release/SHA256SUMS" ] || fail "$what: a release was left"
done
# A file that git does not track (and does not ignore) is a change too: the build may take it in.
# A clone of the commit with these scripts committed in it, so that it stands as a clean tree.
git clone -q "$src" "$work/clone"
cp -R "$src/scripts/." "$work/clone/scripts/"
git -C "$work/clone" add -A
git -C "$work/clone" -c user.name=test -c user.email=test@localhost commit -q -m scripts --allow-empty
source_of() {
  VANTREL_COMMIT=$head SOURCE_DATE_EPOCH=0 bash "$work/clone/scripts/release/buildinfo.sh" windows |
    sed -n 's/^Source: //p'
}
said=$(source_of)
[[ $said == "commit $head of the Vantrel repository." ]] || fail "a clean clone's BUILDINFO says: $said"
: >"$work/clone/src/tcl.h"
said=$(source_of)
[[ $said == *"not committed"* ]] || fail "with an untracked src/tcl.h, BUILDINFO says: $said"
rm "$work/clone/src/tcl.h"
mkdir -p "$work/clone/build"
: >"$work/clone/build/ignored"
said=$(source_of)
[[ $said != *"not committed"* ]] || fail "a file in the ignored build folder counts as a change"
[ "$failed" -eq 0 ] && echo "gather: every case as expected"
exit "$failed"
