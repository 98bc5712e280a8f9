/*
 * Makes small media by running FFmpeg, and uses the same program to merge, checksum and decode
 * files for the tests to compare against. One path, resolved once, serves these commands, so
 * results stay comparable after a test changes PATH. Each media set is a function-local static:
 * its first caller makes it, later callers share the files and must not alter them, and its folder
 * is removed at static destruction. A hashing command that cannot be started yields empty output
 * rather than a test failure.
 */
#include "gui/media.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "merge/merge.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "support/stream_hashes.hpp"

namespace vantrel::testing {
namespace fs = std::filesystem;

namespace {

// The real FFmpeg program, as PATH named it when the tests started: tests put fake tools first
// on PATH, and the media may be made during such a test.
const std::string& real_ffmpeg() {
  static const std::string path =
      find_ffmpeg(env_search_path(), "", Os::posix, [](const std::string& p) {
        return is_regular_file(p);
      }).path;
  return path;
}
// Resolved when the test program loads, before any test has changed PATH.
[[maybe_unused]] const bool resolved_at_load = !real_ffmpeg().empty();

// An ASSERT here returns from this helper alone, so after a failed command the caller still goes
// on to the next one.
void make_with_ffmpeg(const std::vector<std::string>& tail) {
  std::vector<std::string> args = {real_ffmpeg(), "-hide_banner", "-loglevel",
                                   "error",       "-nostdin",     "-y"};
  args.insert(args.end(), tail.begin(), tail.end());
  const auto r = run_captured({.args = args, .search = SearchPath::yes});
  ASSERT_TRUE(r) << describe(r.error().error);
  ASSERT_EQ(r->exit_code, 0) << r->err;
}

// The media of this run, removed again when the tests end.
struct MadeMedia {
  Media media;
  ~MadeMedia() {
    std::error_code ec;
    // The error_code overload does not throw a filesystem error, which would end the process if it
    // left this destructor.
    fs::remove_all(media.dir, ec);
  }
};

}  // namespace

const Media& media() {
  static const MadeMedia m{[] {
    Media made;
    // The process number keeps test processes that run at the same time out of each other's
    // folders.
    made.dir = fs::temp_directory_path() / ("vantrel media 素材 " + std::to_string(::getpid()));
    fs::create_directories(made.dir);
    made.audio = made.dir / "音频 track.m4a";
    made.video = made.dir / "视频 clip 😀.mp4";
    made.wav = made.dir / "audio.wav";
    make_with_ffmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", made.audio.string()});
    make_with_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v",
                      "libx264", "-pix_fmt", "yuv420p", made.video.string()});
    make_with_ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", made.wav.string()});
    return made;
  }()};
  return m.media;
}

const fs::path& download_media() {
  static const MadeMedia m{[] {
    Media made;
    made.dir = fs::temp_directory_path() / ("vantrel downloads 下载 " + std::to_string(::getpid()));
    // The script runs the FFmpeg that PATH named when the tests started.
    ::setenv("FFMPEG", real_ffmpeg().c_str(), 1);
    const auto r = run_captured(
        {.args = {"bash", MAKE_MEDIA_SH, made.dir.string()}, .search = SearchPath::yes});
    // EXPECT, because ASSERT's bare return does not compile in a lambda that returns a value.
    EXPECT_TRUE(r && r->exit_code == 0) << (r ? r->err : describe(r.error().error));
    return made;
  }()};
  return m.media.dir;
}

std::map<std::string, std::string> stream_hashes(const fs::path& file) {
  // An absolute path starts with "/", so a relative name such as "x:y/out.mp4" is not read as a
  // protocol. Copying hashes the packets without decoding them.
  const auto r = run_captured({.args = {real_ffmpeg(), "-hide_banner", "-loglevel", "error", "-i",
                                        fs::absolute(file).string(), "-map", "0", "-c", "copy",
                                        "-f", "streamhash", "-hash", "md5", "-"},
                               .search = SearchPath::yes});
  return parse_stream_hashes(r ? r->out : "");
}

Verdict direct_verdict(const fs::path& audio, const fs::path& video, const fs::path& output) {
  const auto r = run_captured(
      {.args = merge_command(real_ffmpeg(), audio.string(), video.string(), output.string()),
       .search = SearchPath::yes});
  EXPECT_TRUE(r) << describe(r.error().error);
  if (!r) return {};
  Verdict v;
  std::error_code ec;
  // On failure file_size returns the largest uintmax_t, which passes "> 0"; ec, read after the
  // call, rejects it.
  v.merged = r->exit_code == 0 && fs::file_size(output, ec) > 0 && !ec;
  if (v.merged) v.hashes = stream_hashes(output);
  v.report = failure_report(r->err, r->out);
  return v;
}

std::vector<std::string> picture_hashes(const fs::path& file) {
  // Passthrough keeps FFmpeg from duplicating or dropping pictures to even out the frame rate.
  const auto r = run_captured({.args = {real_ffmpeg(), "-hide_banner", "-loglevel", "error", "-i",
                                        fs::absolute(file).string(), "-map", "0:v", "-fps_mode",
                                        "passthrough", "-f", "framemd5", "-"},
                               .search = SearchPath::yes});
  // "stream, dts, pts, duration, size, hash" a line, after comment lines.
  std::vector<std::string> hashes;
  std::istringstream lines(r ? r->out : "");
  // The hash follows the last space: "0, 3, 3, 1, 4608, ab12" gives "ab12".
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(' ') + 1));
  return hashes;
}

}  // namespace vantrel::testing
