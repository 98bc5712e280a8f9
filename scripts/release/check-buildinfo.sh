#!/usr/bin/env bash
# Says how this machine differs from the one that built a release, by the packages its BUILDINFO
# lists: each one missing here or installed in another version, then how many are installed here
# only (which do not take part in a build unless a build step uses them).
#   check-buildinfo.sh BUILDINFO   exits 0 when every package listed is installed here in the
#                                  version listed, 1 otherwise
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
buildinfo=${1:?usage: check-buildinfo.sh BUILDINFO}
[ -f "$buildinfo" ] || { echo "check-buildinfo: no file $buildinfo" >&2; exit 2; }
# A release's BUILDINFO may hold several builds' (release/gather.sh joins them): every listed
# package is taken, once.
listed=$(awk '/^Installed-Build-Depends/ { on = 1; next } on && /^  / { print $1, $2; next } on { on = 0 }' \
  "$buildinfo" | sorted -u)
[ -n "$listed" ] || { echo "check-buildinfo: $buildinfo lists no packages" >&2; exit 2; }
here=$(dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' |
  awk '$1 == "ii" { print $2, $3 }' | sorted)
differ=0
while read -r package version; do
  have=$(awk -v p="$package" '$1 == p { print $2; exit }' <<<"$here")
  if [ -z "$have" ]; then
    echo "missing here:  $package $version"
    differ=1
  elif [ "$have" != "$version" ]; then
    echo "other version: $package $version there, $have here"
    differ=1
  fi
done <<<"$listed"
only=$(LC_ALL=C join -v 2 <(cut -d' ' -f1 <<<"$listed" | sorted -u) <(cut -d' ' -f1 <<<"$here" | sorted -u) | wc -l)
echo "$(wc -l <<<"$listed") packages listed; $only installed here only"
if [ "$differ" -eq 0 ]; then
  echo "this machine has every package of $buildinfo in the version it lists"
else
  echo "this machine differs from the one that built $buildinfo"
fi
exit "$differ"
