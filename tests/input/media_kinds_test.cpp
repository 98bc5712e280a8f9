#include "input/media_kinds.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(MediaKinds, ExtensionsMatchInAnyCaseByEachPlatformsRule) {
  struct Case {
    std::string path;
    Os os;
    bool audio, video;
  };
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
  for (const auto ext : AUDIO_EXTS) EXPECT_TRUE(is_audio("f" + std::string(ext), Os::posix));
  for (const auto ext : VIDEO_EXTS) EXPECT_TRUE(is_video("f" + std::string(ext), Os::posix));
}

}  // namespace
}  // namespace vantrel
