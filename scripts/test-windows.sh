#!/usr/bin/env bash
# Builds the Windows program with its tests and runs the Windows-only code for real under Wine:
# once with the default code page and once with the Chinese one (936).
set -euo pipefail
out=${1:-build-win}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
bash scripts/build-windows.sh "$out" ON
out=$(cd "$out" && pwd)
cp "$out"/tcltk/bin/tcl86*.dll "$out"/tcltk/bin/tk86*.dll "$out"/tcltk/bin/zlib1.dll "$out/tests/"
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
# A Chinese locale for Wine to take its code page from, built into a folder of our own.
locales=$out/locales
[ -d "$locales/zh_CN.UTF-8" ] || { mkdir -p "$locales"; localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8"; }
# One Wine server, with Wine's own background programs, for all the test processes. Started here
# with no pipes attached: background programs that a test's first Wine process started would hold
# that test's output pipe open, and CTest would wait on it until the server ends.
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k || true' EXIT
wine wineboot >/dev/null 2>&1 </dev/null
echo "== Windows tests under Wine, default code page"
ctest --test-dir "$out" -L wine --output-on-failure
echo "== Windows tests under Wine, code page 936"
LOCPATH=$locales LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 \
  ctest --test-dir "$out" -L wine -R '^win[.]Windows[.]' --output-on-failure
