#!/usr/bin/env bash
# The installer under Wine, as a user meets it: a fresh Wine prefix whose user name is Chinese, on
# a Chinese system, where a release of the earlier layout (DLLs and lib/ beside the program,
# release/windows-previous.sh) is installed and has remembered a folder; a silent install
# over it (in the installer's Chinese), which leaves exactly this version's files and keeps the
# settings file; the files, the shortcuts, the uninstall entry and the installed program checked
# (tests/windows/installer_test.cpp, run inside that prefix); a second install over the first; a
# silent uninstall, after which only the settings file is left and nothing else in the prefix
# has changed.
#   installer.sh BUILD_WIN MEDIA_DIR   (called by test/windows.sh, with a display)
set -euo pipefail
out=$(cd "$1" && pwd)
media=$(cd "$2" && pwd)
for lib in common wine; do
  # shellcheck source=/dev/null
  . "$(dirname "$0")/../lib/$lib.sh"
done
setup=$out/vantrel-$vantrel_version-windows-x64-setup.exe
previous_setup=$out/previous/vantrel-1.0.0-windows-x64-setup.exe
dist=$out/dist/vantrel
user=测试用户
wine_environment "$out/installer-prefix"
export USER=$user
# A Chinese user on a Chinese system (code page 936): shortcuts keep their target's path in the
# ANSI code page too, and Wine reads it from there. The locale is test-windows.sh's.
export LOCPATH=$out/locales
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
profile=$WINEPREFIX/drive_c/users/$user
[ -d "$profile" ] || { echo "test-installer: the prefix has no profile for $user" >&2; exit 1; }
# Wine links the user's Desktop, Documents and the like to the Unix home: made real folders of
# the prefix, so that what the installer and the checks write stays inside it.
for link in "$profile"/*; do
  if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
done
installed=$profile/AppData/Local/Programs/Vantrel
tests_exe=$out/tests/vantrel_win_tests.exe
VANTREL_TEST_MEDIA=$(winepath -w "$media")
export VANTREL_TEST_MEDIA

# What the prefix holds, apart from Wine's registry files and temporary folder.
snapshot() {
  (cd "$WINEPREFIX" && find . -path ./dosdevices -prune -o -path './drive_c/users/*/Temp' -prune \
    -o -path './drive_c/windows/temp' -prune -o ! -name '*.reg' -print | LC_ALL=C sort)
}
# The uninstall entries of the current user, one key or value a line (none when the parent key,
# which Windows always has, is absent or empty).
uninstall_entries() {
  local file=$out/installer-keys.reg
  rm -f "$file"
  wine reg export 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' "$file" /y \
    >/dev/null 2>&1 || true
  [ -f "$file" ] || return 0
  iconv -f UTF-16LE -t UTF-8 "$file" | tr -d '\r' | sed 1d |
    grep -v -e '^$' -e '^\[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\]$' || true
}
# The version the uninstall entry names.
installed_version() {
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel' \
    /v DisplayVersion 2>/dev/null | tr -d '\r' | awk '$1 == "DisplayVersion" { print $3 }'
}
run_checks() {
  (cd "$out/tests" && wine "$tests_exe" --gtest_filter="$1" --gtest_brief=1) </dev/null
  wineserver -w
}
same_files() {
  local a b
  a=$(cd "$dist" && find . -type f | LC_ALL=C sort)
  b=$(cd "$installed" && find . -type f ! -name uninstall.exe ! -name vantrel_gui_config.json |
    LC_ALL=C sort)
  [ "$a" = "$b" ] || { diff <(echo "$a") <(echo "$b") >&2; return 1; }
  while read -r f; do cmp -s "$dist/$f" "$installed/$f" || { echo "$f differs" >&2; return 1; }; done \
    <<<"$a"
}

snapshot >"$out/installer-before.txt"
uninstall_entries >"$out/installer-keys-before.txt"

echo "== the earlier layout, then this version over it, in a prefix whose user is $user"
wine "$previous_setup" /S </dev/null
wineserver -w
for f in tcl86.dll tk86.dll zlib1.dll lib/tcl8.6/init.tcl lib/tk8.6/tk.tcl; do
  [ -f "$installed/$f" ] || { echo "test-installer: the earlier layout has no $f" >&2; exit 1; }
done
earlier_settings='{"outdir": "C:\\旧的 输出", "kept": true}'
printf '%s' "$earlier_settings" >"$installed/vantrel_gui_config.json"
wine "$setup" /S </dev/null
wineserver -w
same_files
[ ! -e "$installed/lib" ] || { echo "test-installer: the earlier lib/ is still there" >&2; exit 1; }
[ "$(cat "$installed/vantrel_gui_config.json")" = "$earlier_settings" ] ||
  { echo "test-installer: the upgrade changed the settings file" >&2; exit 1; }
[ -f "$installed/uninstall.exe" ]
run_checks 'Installed.TheUninstallEntry*:Installed.TheShortcuts*:Installed.TheInstalledProgram*'
config=$installed/vantrel_gui_config.json
[ -f "$config" ] || { echo "test-installer: no settings file after the merge" >&2; exit 1; }
cp "$config" "$out/installer-config.json"

echo "== an install while the program runs stops before it changes anything"
wine "$installed/vantrel_gui.exe" </dev/null &
running=$!
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^Vantrel - ' >/dev/null 2>&1 && break
  sleep 0.1
done
code=0
wine "$setup" /S </dev/null || code=$?
[ "$code" -eq 2 ] || { echo "test-installer: the install over a running program ended with $code" >&2; exit 1; }
same_files
cmp "$config" "$out/installer-config.json"
kill "$running"
wait "$running" 2>/dev/null || true
wineserver -w

echo "== the same version again, over the first"
wine "$setup" /S </dev/null
wineserver -w
same_files
cmp "$config" "$out/installer-config.json"
[ "$(find "$profile" -name 'Vantrel 音视频合并.lnk' | wc -l)" -eq 2 ]
run_checks 'Installed.TheUninstallEntry*:Installed.TheShortcuts*'

echo "== silent uninstall"
wine "$installed/uninstall.exe" /S </dev/null
wineserver -w
for _ in $(seq 100); do [ -f "$installed/uninstall.exe" ] || break; sleep 0.1; done
run_checks 'Installed.AfterTheUninstall*'
cmp "$config" "$out/installer-config.json"

for earlier in 1.1.0 1.2.0; do
  echo "== $earlier's layout, then this version over it"
  wine "$out/previous/vantrel-$earlier-windows-x64-setup.exe" /S </dev/null
  wineserver -w
  cmp "$installed/ffmpeg.exe" "$out/previous/dist-$earlier/vantrel/ffmpeg.exe"
  [ "$(installed_version)" = "$earlier" ] || { echo "test-installer: $earlier did not install" >&2; exit 1; }
  wine "$setup" /S </dev/null
  wineserver -w
  same_files
  cmp "$config" "$out/installer-config.json"
  [ "$(installed_version)" = "$vantrel_version" ] ||
    { echo "test-installer: the uninstall entry says $(installed_version)" >&2; exit 1; }
  wine "$installed/uninstall.exe" /S </dev/null
  wineserver -w
  for _ in $(seq 100); do [ -f "$installed/uninstall.exe" ] || break; sleep 0.1; done
  run_checks 'Installed.AfterTheUninstall*'
  cmp "$config" "$out/installer-config.json"
done
uninstall_entries >"$out/installer-keys-after.txt"
diff "$out/installer-keys-before.txt" "$out/installer-keys-after.txt"
# Nothing else changed in the prefix: what is there now is what was there, plus the settings file
# with its folders and what the merge check wrote into the user's documents.
snapshot | grep -v -e '^./drive_c/users/[^/]*/Documents/合并 输出' >"$out/installer-after.txt"
expected=$( (cat "$out/installer-before.txt"
  echo "./drive_c/users/$user/AppData/Local/Programs"
  echo "./drive_c/users/$user/AppData/Local/Programs/Vantrel"
  echo "./drive_c/users/$user/AppData/Local/Programs/Vantrel/vantrel_gui_config.json") |
  LC_ALL=C sort -u)
diff <(echo "$expected") "$out/installer-after.txt"
wineserver -k 2>/dev/null || true
echo "installer: install, second install and uninstall passed"
