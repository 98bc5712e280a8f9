#!/usr/bin/env bash
# Does for the Windows tests under Wine what only the Linux side can: a real drag from a Linux
# program onto their window, and what the reference FFmpeg (Debian 13's, which the Windows FFmpeg
# must agree with; $VANTREL_REFERENCE_FFMPEG) does. A test writes NAME.request into FOLDER and
# waits for NAME.answer, handling its window's events meanwhile.
#   drag X Y          then one Linux path a line: drag those files to the screen point X Y
#   drag-from X Y X2 Y2
#                     drag with the pointer, as a person does, from the screen point X Y (an item
#                     of a Windows program's own, which starts the drag) to X2 Y2
#   hash              then one Linux path: the per-stream packet checksums of that file
#   merge             then the audio and the video path: the reference FFmpeg merges them with the
#                     program's command; answers "exit N size S", the output's path, the tool's
#                     standard error, a line "--", then the per-stream packet checksums of what
#                     it wrote
#   wine-linux-helper.sh FOLDER
set -uo pipefail
folder=$1
source_tcl=$(cd "$(dirname "$0")/../.." && pwd)/tests/support/drag_source.tcl

# A path as a percent-encoded file URI, byte by byte, as file managers offer it.
file_uri() {
  perl -e 'print "file://", join("", map { /[A-Za-z0-9\/._~-]/ ? $_ : sprintf("%%%02X", ord) }
                                      split(//, $ARGV[0])), "\n"' "$1"
}

drag() {
  local x=$1 y=$2 work source step
  shift 2
  work=$(mktemp -d)
  for p in "$@"; do file_uri "$p"; done >"$work/uris"
  wish "$source_tcl" "$work/uris" "$work/ready" &
  source=$!
  for _ in $(seq 500); do [ -e "$work/ready" ] && break; sleep 0.01; done
  [ -e "$work/ready" ] || { echo "the drag source did not start"; kill "$source"; return; }
  local moves=(mousemove 100 470 mousedown 1)
  for step in 1 2 3 4 5 6 7 8; do
    moves+=(mousemove $((100 + (x - 100) * step / 8)) $((470 + (y - 470) * step / 8)) sleep 0.1)
  done
  xdotool "${moves[@]}" sleep 0.3 mouseup 1 sleep 0.5
  kill "$source" 2>/dev/null
  wait "$source" 2>/dev/null
  rm -rf "$work"
  echo dragged
}

# Press, a few small moves (a drag starts once the pointer has moved some pixels), across, a
# pause, release.
drag_from() {
  local x=$1 y=$2 x2=$3 y2=$4 step moves=()
  moves=(mousemove "$x" "$y" sleep 0.3 mousedown 1)
  for step in 1 2 3 4 5 6; do moves+=(mousemove $((x + 3 * step)) $((y + 2 * step)) sleep 0.05); done
  for step in $(seq 1 15); do
    moves+=(mousemove $((x + 18 + (x2 - x - 18) * step / 15)) $((y + 12 + (y2 - y - 12) * step / 15)) sleep 0.05)
  done
  xdotool "${moves[@]}" sleep 0.6
  # VANTREL_DRAG_SHOTS names a folder for a picture of the screen just before each release.
  if [ -n "${VANTREL_DRAG_SHOTS:-}" ]; then
    mkdir -p "$VANTREL_DRAG_SHOTS"
    import -window root "$VANTREL_DRAG_SHOTS/$(date +%s%N).png"
  fi
  xdotool mouseup 1 sleep 0.8
  echo dragged
}

reference=${VANTREL_REFERENCE_FFMPEG:?the reference FFmpeg (scripts/deps/debian-ffmpeg.sh)}

hash() {
  "$reference" -hide_banner -loglevel error -i "$1" -map 0 -c copy -f streamhash -hash md5 -
}

# The SHA-256 of a file's bytes; "-" for no file.
sha256() {
  if [ -f "$1" ]; then sha256sum <"$1" | cut -d' ' -f1; else echo -; fi
}

merge() {
  local work code
  work=$(mktemp -d)
  "$reference" -hide_banner -loglevel error -y -nostdin -i "$1" -i "$2" -acodec copy -vcodec copy \
    "$work/out.mp4" 2>"$work/err"
  code=$?
  echo "exit $code size $(stat -c %s "$work/out.mp4" 2>/dev/null || echo 0)"
  echo "$work/out.mp4"
  sha256 "$work/out.mp4"
  cat "$work/err"
  echo --
  [ -s "$work/out.mp4" ] && hash "$work/out.mp4"
  rm -rf "$work"
}

while :; do
  for request in "$folder"/*.request; do
    [ -e "$request" ] || continue
    name=${request%.request}
    mapfile -t lines <"$request"
    rm -f "$request"
    read -r verb x y <<<"${lines[0]}"
    case $verb in
      drag) drag "$x" "$y" "${lines[@]:1}" ;;
      drag-from) read -r _ x y x2 y2 <<<"${lines[0]}" && drag_from "$x" "$y" "$x2" "$y2" ;;
      hash) hash "${lines[1]}" ;;
      sha256) sha256 "${lines[1]}" ;;
      merge) merge "${lines[1]}" "${lines[2]}" ;;
      *) echo "unknown request: $verb" ;;
    esac >"$name.answer.part" 2>&1
    mv "$name.answer.part" "$name.answer"
  done
  sleep 0.05
done
