#!/usr/bin/env bash
# Writes the Linux download's install-menu-entry.sh: data/install-menu-entry.sh.in with the
# download's own desktop entry (data/vantrel.desktop.in) and the SVG icon written into it.
#   menu-entry.sh OUT
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
out=${1:?usage: menu-entry.sh OUT}
# Apart from the id of an install from source (org.vantrel.Vantrel), so that neither replaces or
# removes the other.
app_id=org.vantrel.Vantrel.Download
awk -v id="$app_id" -v desktop="$vantrel_root/data/vantrel.desktop.in" -v svg="$vantrel_root/data/vantrel.svg" '
  function copy(file, exec,   line) {
    while ((getline line <file) > 0) {
      gsub(/@VANTREL_APP_ID@/, id, line)
      if (exec) gsub(/@VANTREL_EXEC@/, "\"$exec_path\"", line)
      print line
    }
    close(file)
  }
  /^@DESKTOP_ENTRY@$/ { copy(desktop, 1); next }
  /^@SVG@$/ { copy(svg, 0); next }
  { gsub(/@VANTREL_APP_ID@/, id); print }' "$vantrel_root/data/install-menu-entry.sh.in" >"$out"
chmod 755 "$out"
