// Audio and video files as users download them (made by tests/support/make_media.sh). Whether a
// pair can be copied into an MP4 file is the FFmpeg program's own verdict, which differs between
// its versions (5.1 refuses WAV and FLAC, 7.1 takes both): the tests find it out by running the
// FFmpeg under test, and hold the window to it.
#pragma once

#include <cctype>
#include <string>

namespace vantrel::testing {

/// What a successful merge holds of the inputs' packets.
enum class Packets {
  as_input,
  /// Raw H.264 arrives with start codes, which the MP4 muxer rewrites as length prefixes, and
  /// without timestamps: FFmpeg's own choice of them drops a few pictures (2 of x264's 10, around
  /// its B-frames), so the output shows the input's pictures in their order, not all of them.
  rewritten,
  /// The streams are FFmpeg's own choice among both files' (a cover picture of the audio file
  /// given as the video): only Debian's output tells what they are.
  chosen,
};

struct DownloadPair {
  const char* what;
  const char* audio;  // file names in the media folder
  const char* video;
  Packets video_packets = Packets::as_input;
  /// Whether the output is Debian's byte for byte; where not, its packets are.
  bool same_bytes = true;
};

inline constexpr DownloadPair download_pairs[] = {
    {"VP9 and Opus in WebM", "opus.webm", "vp9.webm"},
    {"fragmented MP4", "frag.m4a", "frag.mp4"},
    // Debian's FFmpeg reads AV1 with libdav1d, which gives the pictures' aspect ratio, and
    // writes it (a 16-byte pasp box) where the carried one, whose own AV1 decoder gives none
    // without hardware, writes none: for square pixels, the same picture.
    {"AV1 in MP4", "audio.m4a", "av1.mp4", Packets::as_input, false},
    {"H.265 in Matroska with AC-3", "audio.ac3", "hevc.mkv"},
    {"MP3", "audio.mp3", "video.mp4"},
    {"Vorbis in Ogg", "vorbis.ogg", "video.mp4"},
    {"FLAC", "audio.flac", "video.mp4"},
    {"WAV", "audio.wav", "video.mp4"},
    {"x264's Matroska", "audio.m4a", "x264.mkv"},
    {"x264's raw H.264", "audio.m4a", "x264.264", Packets::rewritten},
    {"mkvmerge's Matroska", "audio.m4a", "mkvmerge.mkv"},
    {"mkvmerge's zlib-compressed tracks", "mkvmerge-zlib.mka", "mkvmerge-zlib.mkv"},
    {"GStreamer's fragmented MP4", "audio.m4a", "gst-frag.mp4"},
    {"an MP3 with a BMP cover as the video", "audio.m4a", "cover-bmp.mp3", Packets::chosen},
    {"an MP3 with a PNG cover as the video", "audio.m4a", "cover-png.mp3", Packets::chosen},
    {"H.264 and six-channel SMPTE 302M in MPEG-TS", "audio.m4a", "s302m.ts", Packets::chosen},
    {"Sorenson FLV, which MP4 cannot hold", "audio.m4a", "flv1.flv"},
    {"DV, which MP4 cannot hold", "audio.m4a", "video.dv"},
    {"animated WebP, which MP4 cannot hold", "audio.m4a", "anim.webp"},
    {"an MP4 cut off in its middle", "audio.m4a", "cut-off.mp4", Packets::chosen},
};

/// A report of the FFmpeg program with what differs from one run to the next left out: the
/// addresses of its objects ("[mp4 @ 0x55d0c2e0]", "[mp4 @ 0000000000f49800]") and the name of an
/// output file in `folder`
/// ("folder/20261217_093000.mp4", the name the program takes from the time).
inline std::string comparable_report(std::string report, const std::string& folder) {
  for (std::size_t at = 0; (at = report.find(folder, at)) != std::string::npos;) {
    const std::size_t end = report.find(".mp4", at + folder.size());
    if (end == std::string::npos) break;
    report.replace(at, end + 4 - at, "OUTPUT");
    at += 6;
  }
  // "@ 0x55d0c2e0" on Linux, "@ 0000000000f49800" on Windows.
  for (std::size_t at = 0; (at = report.find("@ ", at)) != std::string::npos;) {
    std::size_t end = at + 2;
    if (report.compare(end, 2, "0x") == 0) end += 2;
    const std::size_t digits = end;
    while (end < report.size() && std::isxdigit(static_cast<unsigned char>(report[end]))) ++end;
    if (end > digits) report.replace(at, end - at, "@ ADDRESS");
    at += 2;
  }
  return report;
}

}  // namespace vantrel::testing
