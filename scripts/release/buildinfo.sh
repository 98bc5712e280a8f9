#!/usr/bin/env bash
# Prints BUILDINFO: what a rebuild of a release needs to give the same bytes, as Debian's
# .buildinfo says it: the commit and its time, the system the release was built on, every package
# installed there with its version (the toolchain among them), and the third-party sources as
# pinned. release/check-buildinfo.sh compares a machine with it.
#   buildinfo.sh windows|linux
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
. "$here/lib/common.sh"
kind=${1:?usage: buildinfo.sh windows|linux}
case $kind in
  windows) what="the Windows release (the zip, the installer and FFmpeg's source archive)" ;;
  linux)
    # The architectures that were built (VANTREL_LINUX_ARCHES, as release/linux.sh takes it).
    read -r -a arches <<<"${VANTREL_LINUX_ARCHES:-x86_64 arm64}"
    [ ${#arches[@]} -eq 1 ] && tarballs="the tarball for ${arches[0]}" ||
      tarballs="the tarballs for $(sed 's/ \([^ ]*\)$/ and \1/; s/ \([^ ]*\) and/, \1 and/g' <<<"${arches[*]}")"
    what="the Linux release ($tarballs)"
    ;;
  *) echo "buildinfo: windows or linux, not $kind" >&2; exit 2 ;;
esac
commit=${VANTREL_COMMIT:-$(git -C "$vantrel_root" rev-parse HEAD)}
# Whether the tree differed from the commit (VANTREL_UNCOMMITTED, where it was told from outside,
# as in the Linux build root): a release is built from a commit, as it stands.
uncommitted=${VANTREL_UNCOMMITTED:-$(tree_changes)}
source_line="commit $commit of the Vantrel repository."
[ "$uncommitted" = 0 ] ||
  source_line="commit $commit of the Vantrel repository, with changes that were not committed: no release."
epoch=${SOURCE_DATE_EPOCH:?}
system=$(. /etc/os-release && echo "${PRETTY_NAME:-unknown}")
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' |
  awk '$1 == "ii" { print $2, $3 }' | sorted)
[ -n "$installed" ] || { echo "buildinfo: dpkg lists no installed package" >&2; exit 1; }
cat <<INFO
Vantrel $vantrel_version: how $what was built.

Source: $source_line
Time: SOURCE_DATE_EPOCH=$epoch ($(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC')), the commit's
time; every time the release holds is this one.
Built on: $system, $(dpkg --print-architecture).

Third-party sources (scripts/deps/sources.pin: Debian release, kind, package, version, SHA-256):
INFO
grep -v '^#' "$vantrel_scripts/deps/sources.pin" | awk 'NF { printf "  %-9s %-4s %-11s %-26s %s\n", $1, $2, $3, $4, $5 }'
cat <<INFO

To rebuild it: on a Debian machine with the packages below, check out the commit and run
\`make windows\` and \`make linux\`, then \`make release\`, and compare release/SHA256SUMS with the
published one; \`make check-buildinfo BUILDINFO=this-file\` says how the machine differs.

Installed-Build-Depends (every package installed on the machine that built it):
INFO
sed 's/^/  /' <<<"$installed"
