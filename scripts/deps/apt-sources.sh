#!/usr/bin/env bash
# Debian's archive as this machine's apt sources name it, from the command line (lib/apt.sh has
# the functions, for the scripts).
#   apt-sources.sh entries     one line per entry: TYPE URI SUITE COMPONENTS... [signed-by=FILE]
#   apt-sources.sh archive     the address of the archive that serves the machine's own release
#   apt-sources.sh codename [VERSION]
#                              the code name of the release with that number, or of the machine's
#   apt-sources.sh list-for CODENAME TYPE
#                              a sources list of TYPE (deb or deb-src) for the named release
#   apt-sources.sh fetch-pinned DIR PACKAGE...
#                              the packages pinned in deps/sources.pin, checked against their pins
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=scripts/lib/apt.sh
. "$vantrel_scripts/lib/apt.sh"
usage="usage: apt-sources.sh entries|archive|codename [VERSION]|list-for CODENAME TYPE|fetch-pinned DIR PACKAGE..."
case "${1:-}" in
  entries) apt_entries ;;
  archive) apt_archive ;;
  codename) apt_codename "${2:-}" ;;
  list-for) apt_list_for "${2:?$usage}" "${3:?$usage}" ;;
  fetch-pinned)
    shift
    dir=${1:?$usage}
    shift
    fetch_pinned "$dir" "$@"
    ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
