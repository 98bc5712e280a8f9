// Small media made once per run with the real FFmpeg program, and the checksums of its streams.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vantrel::testing {

struct Media {
  std::filesystem::path dir, audio, video, wav;  // AAC audio, H.264 video, PCM audio
};

/// The media, made at the first call.
const Media& media();

/// The folder of the download-like media (see tests/support/make_media.sh), made at the first
/// call by the real FFmpeg program.
const std::filesystem::path& download_media();

/// What the FFmpeg program under test decides on a pair when it is run directly with the
/// program's own command.
struct Verdict {
  bool merged = false;  // exit status 0 and an output file that is not empty
  std::string report;   // what the window shows of a refusal (see failure_report)
  std::map<std::string, std::string> hashes;  // of the output, when merged
};

/// Runs the FFmpeg program under test on the pair, writing to `output`.
Verdict direct_verdict(const std::filesystem::path& audio, const std::filesystem::path& video,
                       const std::filesystem::path& output);

/// Per-stream checksums of the packets ("a" and "v" to MD5), as the FFmpeg program reports them.
std::map<std::string, std::string> stream_hashes(const std::filesystem::path& file);

/// The checksums of the video's decoded pictures in the order they are shown, without their
/// timestamps.
std::vector<std::string> picture_hashes(const std::filesystem::path& file);

}  // namespace vantrel::testing
