#!/usr/bin/env bash
# Builds the per-user Windows installer from the portable folder with NSIS (makensis, amd64
# target): $out/vantrel-VERSION-windows-x64-setup.exe, whose wizard pages show the program's own
# pictures, made from data/vantrel.svg here: installer-wizard.bmp (the welcome and finish pages,
# 164x314) and installer-header.bmp (the other pages' header, 150x57), both in OUT. Called by
# release/windows.sh.
#   installer.sh OUT DIST ICON VERSION
set -euo pipefail
out=$1
dist=$2
icon=$3
version=$4
# shellcheck source=scripts/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
root=$vantrel_root
# Names in byte order whatever the locale (`sorted`); makensis itself runs in a UTF-8 locale (in
# the C locale NSIS 3.08 crashes on some of these scripts' paths).

# Installs and removes exactly the files of the portable folder: one File and one Delete a file,
# the folders removed deepest first and only when empty.
files=$out/installer-files.nsh
{
  echo '!ifndef UNINSTALLING'
  (cd "$dist" && find . -type d | sorted) | while read -r d; do
    rel=${d#.}  # "" for the folder itself, else "/lib/tcl8.6" and the like
    echo "  SetOutPath \"\$INSTDIR${rel//\//\\}\""
    (cd "$dist$rel" && find . -maxdepth 1 -type f | sorted) | while read -r f; do
      echo "  File \"$dist$rel/${f#./}\""
    done
  done
  echo '!else'
  (cd "$dist" && find . -type f | sorted) | while read -r f; do
    rel=${f#./}
    echo "  Delete \"\$INSTDIR\\${rel//\//\\}\""
  done
  (cd "$dist" && find . -mindepth 1 -type d | sorted -r) | while read -r d; do
    rel=${d#./}
    echo "  RMDir \"\$INSTDIR\\${rel//\//\\}\""
  done
  echo '!endif'
} >"$files"

# The pictures: the icon on a light ground, as 24-bit BMP files without metadata, as NSIS takes
# them.
wizard=$out/installer-wizard.bmp
header=$out/installer-header.bmp
pictures=$out/installer-pictures
mkdir -p "$pictures"
rsvg-convert -w 112 -h 112 -o "$pictures/icon-112.png" "$root/data/vantrel.svg"
rsvg-convert -w 48 -h 48 -o "$pictures/icon-48.png" "$root/data/vantrel.svg"
convert -size 164x314 gradient:'#ffffff-#d6e4f2' "$pictures/icon-112.png" -geometry +26+64 \
  -composite -alpha off -type TrueColor -strip "BMP3:$wizard"
convert -size 150x57 xc:white "$pictures/icon-48.png" -geometry +98+4 -composite -alpha off \
  -type TrueColor -strip "BMP3:$header"

setup=$out/vantrel-$version-windows-x64-setup.exe
# Written under a temporary name and then renamed, as the archives are (lib/archive.sh).
part=$(mktemp -u "$setup.part.XXXXXX")
LC_ALL=C.UTF-8 makensis -INPUTCHARSET UTF8 -V2 -DVERSION="$version" -DDIST="$dist" -DICON="$icon" \
  -DWIZARD_BMP="$wizard" -DHEADER_BMP="$header" \
  -DOUTFILE="$part" -DFILES="$files" "$root/data/vantrel.nsi" || { rm -f "$part"; exit 1; }
chmod 644 "$part"
mv -f "$part" "$setup"
echo "installer: $setup"
