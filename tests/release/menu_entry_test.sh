#!/usr/bin/env bash
# The Linux download's install-menu-entry.sh, made as the release makes it: its entry validates and
# names the unpacked program; it leaves the entry of an install from source alone, and removes only
# the entry that names its own folder's program; it refuses a folder whose path a desktop entry
# cannot carry, with status 1 and a message in Chinese and English, writing nothing; it ignores a
# relative XDG_DATA_HOME; and after --remove nothing is left that was not there before.
#   menu_entry_test.sh SOURCE_DIR   (a CTest test)
set -uo pipefail
src=${1:?usage: menu_entry_test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
script=$work/install-menu-entry.sh
bash "$src/scripts/release/menu-entry.sh" "$script" || { echo "FAIL: the script was not made" >&2; exit 1; }
# An unpacked download in FOLDER: the script beside a program.
unpack() {
  mkdir -p "$1"
  cp "$script" "$1/"
  printf '#!/bin/sh\n' >"$1/vantrel_gui"
  chmod 755 "$1/vantrel_gui"
}
home=$work/home
data=$home/.local/share
apps=$data/applications
entry=$apps/org.vantrel.Vantrel.Download.desktop
run() { env -i HOME="$home" PATH=/usr/bin:/bin ${XDG:+XDG_DATA_HOME=$XDG} sh "$@"; }

# An install from source is there already, with its own entry.
mkdir -p "$apps"
printf '[Desktop Entry]\nType=Application\nName=Vantrel\nExec=/opt/vantrel/vantrel_gui\n' >"$apps/org.vantrel.Vantrel.desktop"
cp "$apps/org.vantrel.Vantrel.desktop" "$work/source-entry"
before=$(cd "$home" && find . | LC_ALL=C sort)

one="$work/下载 \"一\" \$x \`y\` \\z"
unpack "$one"
output=$(XDG=relative/path run "$one/install-menu-entry.sh" 2>&1) || fail "adding failed: $output"
grep -q "已加入菜单 / menu entry added" <<<"$output" || fail "adding says: $output"
[ -f "$entry" ] || fail "no entry at $entry (a relative XDG_DATA_HOME must be ignored)"
[ ! -e "$one/relative" ] && [ ! -e "relative" ] || fail "the relative XDG_DATA_HOME was used"
desktop-file-validate "$entry" || fail "the entry does not validate"
# The Exec key names the program: unquoted as the desktop-entry rules say, it is the path again.
exec_value=$(sed -n 's/^Exec=//p' "$entry")
unquoted=$(printf '%s' "$exec_value" | sed -e 's/\\\\/\\/g' | sed -e 's/^"//' -e 's/"$//' -e 's/\\\([\\"`$]\)/\1/g')
[ "$unquoted" = "$one/vantrel_gui" ] || fail "the entry names $unquoted, not $one/vantrel_gui"
[ -s "$data/icons/hicolor/scalable/apps/org.vantrel.Vantrel.Download.svg" ] || fail "no icon"
cmp -s "$apps/org.vantrel.Vantrel.desktop" "$work/source-entry" || fail "the install from source's entry changed"
[ ! -e "$apps/mimeinfo.cache" ] || fail "a mimeinfo.cache was left"

# Another unpacked copy's --remove leaves this folder's entry alone.
two=$work/另一个
unpack "$two"
code=0
output=$(run "$two/install-menu-entry.sh" --remove 2>&1) || code=$?
[ "$code" -eq 1 ] || fail "another folder's --remove ended with $code"
[ -f "$entry" ] || fail "another folder's --remove took the entry away"
grep -q "another folder" <<<"$output" || fail "another folder's --remove says: $output"

# This folder's --remove takes away exactly what adding made.
run "$one/install-menu-entry.sh" --remove >/dev/null || fail "--remove failed"
after=$(cd "$home" && find . | LC_ALL=C sort)
[ "$before" = "$after" ] || { fail "--remove left what was not there before"; diff <(echo "$before") <(echo "$after") >&2; }

# Folders whose paths an entry cannot carry are refused, and nothing is written.
for name in "a%b" "a$(printf '\t')b" "a
b" "$(printf 'a\377b')"; do
  folder=$work/bad/$name
  unpack "$folder"
  code=0
  output=$(run "$folder/install-menu-entry.sh" 2>&1) || code=$?
  [ "$code" -eq 1 ] || fail "a folder named $(printf '%q' "$name") was taken (exit $code)"
  grep -q "菜单项无法指向它" <<<"$output" && grep -q "cannot carry" <<<"$output" ||
    fail "the refusal of $(printf '%q' "$name") says: $output"
  [ "$(cd "$home" && find . | LC_ALL=C sort)" = "$before" ] || fail "a refused folder left files"
done

[ "$failed" -eq 0 ] && echo "the menu entry is the download's own, and refuses what it cannot carry"
exit "$failed"
