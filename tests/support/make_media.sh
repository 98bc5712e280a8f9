#!/usr/bin/env bash
# Small media as users download them: separate audio and video files in the containers and codecs
# that sites serve, made with Debian's FFmpeg, and files that other tools than FFmpeg wrote
# (x264's command line, mkvmerge, GStreamer), since FFmpeg reads its own files most easily.
#   make_media.sh DIR          (FFMPEG names the program when it is not the ffmpeg on PATH)
# Leaves in DIR the files below and DIR/.made when all are there; does nothing when this script
# made them.
#   audio.m4a video.mp4 audio.wav             AAC, H.264, PCM (the basic set)
#   opus.webm vp9.webm                        Opus and VP9 in WebM
#   frag.m4a frag.mp4                         AAC and H.264 in fragmented MP4
#   av1.mp4 hevc.mkv                          AV1 in MP4, H.265 in Matroska
#   audio.mp3 audio.ac3 vorbis.ogg audio.flac MP3, AC-3, Vorbis in Ogg, FLAC
#   x264.mkv x264.264                         H.264 by the x264 command line: Matroska, raw
#   mkvmerge.mkv                              x264.mkv as mkvmerge writes it
#   mkvmerge-zlib.mkv mkvmerge-zlib.mka       mkvmerge's zlib-compressed tracks: x264.mkv, and
#                                             audio.m4a's AAC
#   gst-frag.mp4                              H.264 in GStreamer's fragmented MP4
#   cover-bmp.mp3 cover-png.mp3               MP3 with a cover picture, BMP and PNG
#   s302m.ts                                  H.264 and six-channel SMPTE 302M audio in MPEG-TS
#   flv1.flv video.dv anim.webp               Sorenson FLV, DV and animated WebP, which MP4 cannot
#                                             hold
#   cut-off.mp4                               video.mp4 (its index first) cut off in its middle
set -euo pipefail
# mkvmerge reads its file names in the locale's encoding, and a new machine's locale is plain C,
# in which the names of the media folder (Chinese) have no form: C.UTF-8 is in every C library.
export LC_ALL=C.UTF-8
dir=$1
# Made once by this script as it is: a folder an earlier one made is made again.
made_by=$(sha256sum <"$0" | cut -d' ' -f1)
[ "$(cat "$dir/.made" 2>/dev/null)" = "$made_by" ] && exit 0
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
f "${pict[@]}" "$dir/pictures.y4m"
x264 --quiet --fps 10 -o "$dir/x264.mkv" "$dir/pictures.y4m" 2>/dev/null
x264 --quiet -o "$dir/x264.264" "$dir/pictures.y4m" 2>/dev/null
rm "$dir/pictures.y4m"
mkvmerge --quiet -o "$dir/mkvmerge.mkv" "$dir/x264.mkv"
mkvmerge --quiet -o "$dir/mkvmerge-zlib.mkv" --compression 0:zlib "$dir/x264.mkv"
mkvmerge --quiet -o "$dir/mkvmerge-zlib.mka" --compression 0:zlib "$dir/audio.m4a"
gst-launch-1.0 -q videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=10/1 ! \
  x264enc ! mp4mux fragment-duration=300 ! filesink location="$dir/gst-frag.mp4"
for kind in bmp png; do
  f -f lavfi -i color=c=red:size=64x48 -frames:v 1 "$dir/cover.$kind"
  f -i "$dir/audio.mp3" -i "$dir/cover.$kind" -map 0 -map 1 -c copy -disposition:v attached_pic \
    -id3v2_version 3 "$dir/cover-$kind.mp3"
  rm "$dir/cover.$kind"
done
f -f lavfi -i sine=duration=1:sample_rate=48000 "${pict[@]}" -map 1 -map 0 -c:v libx264 \
  -c:a s302m -strict experimental -ac 6 "$dir/s302m.ts"
f "${pict[@]}" -c:v flv "$dir/flv1.flv"
f -f lavfi -i testsrc=size=720x576:rate=25:duration=1 -pix_fmt yuv420p -c:v dvvideo -f dv \
  "$dir/video.dv"
f "${pict[@]}" -c:v libwebp_anim -loop 0 "$dir/anim.webp"
f -i "$dir/video.mp4" -c copy -movflags +faststart "$dir/whole.mp4"
head -c $(($(stat -c %s "$dir/whole.mp4") * 2 / 3)) "$dir/whole.mp4" >"$dir/cut-off.mp4"
rm "$dir/whole.mp4"
echo "$made_by" >"$dir/.made"
