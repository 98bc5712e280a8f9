#!/usr/bin/env bash
# Prints BUILDINFO: what a rebuild of a release needs to give the same bytes. The commit and its
# time, the system the release was built on, the toolchain as Debian's packages with their
# versions, and the third-party sources as pinned.
#   buildinfo.sh windows|linux
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/common.sh
. "$here/common.sh"
kind=${1:?usage: buildinfo.sh windows|linux}
case $kind in
  windows)
    what="the Windows release (the zip, the installer and FFmpeg's source archive)"
    tools=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
      binutils-mingw-w64-x86-64 nsis cmake make zip tar xz-utils librsvg2-bin icoutils dpkg-dev)
    ;;
  linux)
    what="the Linux release (the tarball)"
    tools=(g++-12 gcc-12 binutils libc6-dev libstdc++-12-dev cmake make tar xz-utils librsvg2-bin
      libx11-dev libxft-dev libxext-dev libfontconfig-dev libfreetype-dev zlib1g-dev dpkg-dev)
    ;;
  *) echo "buildinfo: windows or linux, not $kind" >&2; exit 2 ;;
esac
commit=$(git -C "$vantrel_root" rev-parse HEAD)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$vantrel_root" log -1 --format=%ct)}
system=$(. /etc/os-release && echo "${PRETTY_NAME:-unknown}")
cat <<INFO
Vantrel $vantrel_version: how $what was built.

Source: commit $commit of the Vantrel repository.
Time: SOURCE_DATE_EPOCH=$epoch ($(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC')), the commit's
time; every time the release holds is this one.
Built on: $system, amd64.

Toolchain (Debian's packages; a rebuild with these versions gives the same bytes):
INFO
for package in "${tools[@]}"; do
  printf '  %-32s %s\n' "$package" "$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo 'not installed')"
done
cat <<INFO

Third-party sources (scripts/sources.pin: Debian release, kind, package, version, SHA-256):
INFO
grep -v '^#' "$here/sources.pin" | awk 'NF { printf "  %-9s %-4s %-8s %-26s %s\n", $1, $2, $3, $4, $5 }'
cat <<INFO

To rebuild it and compare: on a Debian 12 machine with these packages, check out the commit and
run \`make reproducible-full\`, which builds the release twice (in two folders, with two caches,
time zones and umasks) and compares every byte; or build it once with \`make windows\` (or
\`make linux\`) and compare the result with SHA256SUMS.
INFO
