#!/usr/bin/env bash
# Takes a picture of the real window under a private Xvfb display at a given DPI (96 is 100 %,
# 192 is 200 %).
#   screenshot.sh BUILD OUT.png [DPI]
set -euo pipefail
build=${1:-build}
out=${2:-docs/window.png}
dpi=${3:-96}
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 2400x1400x24 -dpi "$dpi" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$build/vantrel_gui" &
gui=$!
sleep 2
width=$((700 * dpi / 96))
height=$((300 * dpi / 96))
DISPLAY=$display import -window root -crop "${width}x${height}+0+0" +repage "$out"
kill $gui
echo "wrote $out (${width}x${height} at $dpi DPI)"
