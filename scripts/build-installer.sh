#!/usr/bin/env bash
# Builds the per-user Windows installer from the portable folder with NSIS (makensis, amd64
# target): $out/vantrel-VERSION-windows-x64-setup.exe. Called by scripts/build-windows.sh.
#   build-installer.sh OUT DIST ICON VERSION
set -euo pipefail
export LC_ALL=C
out=$1
dist=$2
icon=$3
version=$4
root=$(cd "$(dirname "$0")/.." && pwd)

# Installs and removes exactly the files of the portable folder: one File and one Delete a file,
# the folders removed deepest first and only when empty.
files=$out/installer-files.nsh
{
  echo '!ifndef UNINSTALLING'
  (cd "$dist" && find . -type d | sort) | while read -r d; do
    rel=${d#.}  # "" for the folder itself, else "/lib/tcl8.6" and the like
    echo "  SetOutPath \"\$INSTDIR${rel//\//\\}\""
    (cd "$dist$rel" && find . -maxdepth 1 -type f | sort) | while read -r f; do
      echo "  File \"$dist$rel/${f#./}\""
    done
  done
  echo '!else'
  (cd "$dist" && find . -type f | sort) | while read -r f; do
    rel=${f#./}
    echo "  Delete \"\$INSTDIR\\${rel//\//\\}\""
  done
  (cd "$dist" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
    rel=${d#./}
    echo "  RMDir \"\$INSTDIR\\${rel//\//\\}\""
  done
  echo '!endif'
} >"$files"

setup=$out/vantrel-$version-windows-x64-setup.exe
makensis -INPUTCHARSET UTF8 -V2 -DVERSION="$version" -DDIST="$dist" -DICON="$icon" \
  -DOUTFILE="$setup" -DFILES="$files" "$root/data/vantrel.nsi"
echo "installer: $setup"
