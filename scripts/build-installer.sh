#!/usr/bin/env bash
# Builds the per-user Windows installer from the portable folder with NSIS (makensis, amd64
# target): $out/vantrel-VERSION-windows-x64-setup.exe. Called by scripts/build-windows.sh.
#   build-installer.sh OUT DIST ICON
set -euo pipefail
out=$1
dist=$2
icon=$3
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(vantrel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# Installs and removes exactly the files of the portable folder: one File and one Delete a file,
# the folders removed deepest first and only when empty.
files=$out/installer-files.nsh
{
  echo '!ifndef UNINSTALLING'
  (cd "$dist" && find . -type d | sort) | while read -r d; do
    rel=${d#.}
    echo "  SetOutPath \"\$INSTDIR${rel//\//\\}\""
    (cd "$dist/$d" && find . -maxdepth 1 -type f | sort) | while read -r f; do
      echo "  File \"$dist/${d#./}/${f#./}\""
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
sed -i 's|File "\([^"]*\)/\./|File "\1/|' "$files"

setup=$out/vantrel-$version-windows-x64-setup.exe
makensis -INPUTCHARSET UTF8 -V2 -DVERSION="$version" -DDIST="$dist" -DICON="$icon" \
  -DOUTFILE="$setup" -DFILES="$files" "$root/data/vantrel.nsi"
echo "installer: $setup"
