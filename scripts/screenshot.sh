#!/usr/bin/env bash
# Takes a picture of the real window under a private Xvfb display.
set -euo pipefail
build=${1:-build}
out=${2:-docs/window.png}
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$build/vantrel_gui" &
gui=$!
sleep 2
DISPLAY=$display import -window root -crop 700x300+0+0 +repage "$out"
kill $gui
echo "wrote $out"
