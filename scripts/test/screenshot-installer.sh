#!/usr/bin/env bash
# A picture of the Windows installer's welcome page as a Chinese user sees it: under Wine, at
# code page 936, in a fresh prefix of its own, on an X server of its own.
#   screenshot-installer.sh SETUP OUT.png
set -euo pipefail
setup=$(realpath "${1:?usage: screenshot-installer.sh SETUP OUT.png}")
png=$(realpath -m "${2:?usage: screenshot-installer.sh SETUP OUT.png}")
for lib in display wine; do
  # shellcheck source=/dev/null
  . "$(dirname "$0")/../lib/$lib.sh"
done
VANTREL_SCREEN=800x600 private_display "$0" "$@"
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
localedef -i zh_CN -f UTF-8 "$work/zh_CN.UTF-8"
export LOCPATH=$work LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
wine_environment "$work/prefix"
wineboot -i >/dev/null 2>&1
wine "$setup" </dev/null >/dev/null 2>&1 &
for _ in $(seq 300); do
  xdotool search --onlyvisible --name 'Vantrel' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 2
import -window root "$png"
echo "screenshot: $png"
