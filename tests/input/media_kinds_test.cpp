/*
 * Checks that a path is sorted as audio or video by its last extension alone. One table pairs
 * paths with the platform whose separator rule applies, and a second test pins both extension
 * lists and runs every member through both predicates.
 */
#include "input/media_kinds.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrel {
namespace {

TEST(MediaKinds, ExtensionsMatchInAnyCaseByEachPlatformsRule) {
  struct Case {
    std::string path;
    Os os;
    bool audio, video;
  };
  // A backslash ends a folder name only under the Windows rule: `d.mp4\x.Opus` has the extension
  // `.Opus` there, while `a.mp3\b` has no media extension under either rule. Leading dots start no
  // extension, so `.mp3` and `..mp3` are neither kind.
  const Case cases[] = {
      {"/a/x.MP3", Os::posix, true, false},
      {"/a/x.MKV", Os::posix, false, true},
      {"x.m4a", Os::posix, true, false},
      {"x.m4v", Os::posix, false, true},
      {"/a/.mp3", Os::posix, false, false},
      {"/a/..mp3", Os::posix, false, false},
      {"x.mp3.txt", Os::posix, false, false},
      {"x.tar.ts", Os::posix, false, true},
      {"a.mp3\\b", Os::posix, false, false},
      {"a.mp3\\b", Os::windows, false, false},
      {"d.mp4\\x.Opus", Os::windows, true, false},
      {"d.mp4\\x", Os::posix, false, false},
      {"C:\\v\\片.WebM", Os::windows, false, true},
      {"noext", Os::posix, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_audio(c.path, c.os), c.audio) << c.path;
    EXPECT_EQ(is_video(c.path, c.os), c.video) << c.path;
  }
}

TEST(MediaKinds, TheExtensionSetsAreExactlyTheNineAudioAndSevenVideoOnes) {
  const std::set<std::string> audio = {".aac", ".ac3", ".m4a",  ".mp3", ".ogg",
                                       ".wav", ".wma", ".flac", ".opus"};
  const std::set<std::string> video = {".ts", ".avi", ".m4v", ".mkv", ".mov", ".webm", ".mp4"};
  // Comparing as sets leaves the order of the lists unchecked here.
  EXPECT_EQ(std::set<std::string>(AUDIO_EXTS.begin(), AUDIO_EXTS.end()), audio);
  EXPECT_EQ(std::set<std::string>(VIDEO_EXTS.begin(), VIDEO_EXTS.end()), video);
  for (const std::string& ext : audio) {
    EXPECT_TRUE(is_audio("f" + ext, Os::posix)) << ext;
    EXPECT_FALSE(is_video("f" + ext, Os::posix)) << ext;
  }
  for (const std::string& ext : video) {
    EXPECT_TRUE(is_video("f" + ext, Os::posix)) << ext;
    EXPECT_FALSE(is_audio("f" + ext, Os::posix)) << ext;
  }
}

}  // namespace
}  // namespace vantrel
