#!/usr/bin/env bash
# Small media as users download them, made with Debian's FFmpeg: separate audio and video files
# in the containers and codecs that sites serve.
#   make_media.sh DIR          (FFMPEG names the program when it is not the ffmpeg on PATH)
# Leaves in DIR the files below and DIR/.made when all are there; does nothing when it exists.
#   audio.m4a video.mp4 audio.wav             AAC, H.264, PCM (the basic set)
#   opus.webm vp9.webm                        Opus and VP9 in WebM
#   frag.m4a frag.mp4                         AAC and H.264 in fragmented MP4
#   av1.mp4 hevc.mkv                          AV1 in MP4, H.265 in Matroska
#   audio.mp3 audio.ac3 vorbis.ogg audio.flac MP3, AC-3, Vorbis in Ogg, FLAC
set -euo pipefail
dir=$1
[ -f "$dir/.made" ] && exit 0
mkdir -p "$dir"
f() { "${FFMPEG:-ffmpeg}" -hide_banner -loglevel error -nostdin -y "$@"; }
sine=(-f lavfi -i sine=frequency=440:duration=1)
pict=(-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -pix_fmt yuv420p)
f "${sine[@]}" -c:a aac "$dir/audio.m4a"
f "${pict[@]}" -c:v libx264 "$dir/video.mp4"
f -f lavfi -i sine=duration=1 "$dir/audio.wav"
f "${sine[@]}" -ar 48000 -c:a libopus "$dir/opus.webm"
f "${pict[@]}" -c:v libvpx-vp9 -deadline realtime "$dir/vp9.webm"
f "${sine[@]}" -c:a aac -movflags frag_keyframe+empty_moov+default_base_moof "$dir/frag.m4a"
f "${pict[@]}" -c:v libx264 -g 5 -movflags frag_keyframe+empty_moov+default_base_moof "$dir/frag.mp4"
f "${pict[@]}" -c:v libaom-av1 -cpu-used 8 -row-mt 1 "$dir/av1.mp4"
f "${pict[@]}" -c:v libx265 -x265-params log-level=error "$dir/hevc.mkv"
f "${sine[@]}" -c:a libmp3lame "$dir/audio.mp3"
f "${sine[@]}" -c:a ac3 "$dir/audio.ac3"
f "${sine[@]}" -c:a libvorbis "$dir/vorbis.ogg"
f "${sine[@]}" -c:a flac "$dir/audio.flac"
touch "$dir/.made"
