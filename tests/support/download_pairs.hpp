// Audio and video files as users download them (made by tests/support/make_media.sh), and what
// Debian's FFmpeg does with each pair when it copies both streams into an MP4 file.
#pragma once

namespace vantrel::testing {

/// What a successful merge holds of the inputs' packets.
enum class Packets {
  as_input,
  /// Raw H.264 arrives with start codes, which the MP4 muxer rewrites as length prefixes, and
  /// without timestamps: FFmpeg's own choice of them drops a few pictures (2 of x264's 10, around
  /// its B-frames), so the output shows the input's pictures in their order, not all of them.
  rewritten,
};

struct DownloadPair {
  const char* what;
  const char* audio;  // file names in the media folder
  const char* video;
  /// Part of the tool's report when it refuses the pair; null when the merge succeeds.
  const char* refusal;
  Packets video_packets = Packets::as_input;
};

inline constexpr DownloadPair download_pairs[] = {
    {"VP9 and Opus in WebM", "opus.webm", "vp9.webm", nullptr},
    {"fragmented MP4", "frag.m4a", "frag.mp4", nullptr},
    {"AV1 in MP4", "audio.m4a", "av1.mp4", nullptr},
    {"H.265 in Matroska with AC-3", "audio.ac3", "hevc.mkv", nullptr},
    {"MP3", "audio.mp3", "video.mp4", nullptr},
    {"Vorbis in Ogg", "vorbis.ogg", "video.mp4", nullptr},
    {"FLAC", "audio.flac", "video.mp4", "flac in MP4 support is experimental"},
    {"WAV", "audio.wav", "video.mp4", "pcm_s16le"},
    {"x264's Matroska", "audio.m4a", "x264.mkv", nullptr},
    {"x264's raw H.264", "audio.m4a", "x264.264", nullptr, Packets::rewritten},
    {"mkvmerge's Matroska", "audio.m4a", "mkvmerge.mkv", nullptr},
    {"mkvmerge's zlib-compressed tracks", "mkvmerge-zlib.mka", "mkvmerge-zlib.mkv", nullptr},
    {"GStreamer's fragmented MP4", "audio.m4a", "gst-frag.mp4", nullptr},
};

}  // namespace vantrel::testing
