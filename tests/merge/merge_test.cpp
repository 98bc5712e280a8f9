#include "merge/merge.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace vantrel {
namespace {

TEST(Timestamp, HasTheOutputNamePattern) {
  EXPECT_TRUE(
      std::regex_match(timestamp(), std::regex(R"(\d{8}_(([01]\d)|(2[0-3]))[0-5]\d[0-6]\d)")));
}

TEST(OutputPath, JoinsOneSeparatorByThePlatformsRule) {
  EXPECT_EQ(output_path("/out", "20260101_000000", Os::posix), "/out/20260101_000000.mp4");
  EXPECT_EQ(output_path("/out/", "t", Os::posix), "/out/t.mp4");
  EXPECT_EQ(output_path("rel//x", "t", Os::posix), "rel//x/t.mp4");
  EXPECT_EQ(output_path("C:/out", "t", Os::windows), "C:/out\\t.mp4");
  EXPECT_EQ(output_path("C:\\out\\", "t", Os::windows), "C:\\out\\t.mp4");
  EXPECT_EQ(output_path("D:", "t", Os::windows), "D:t.mp4");
}

TEST(MergeCommand, IsTheFifteenElementStreamCopy) {
  const std::vector<std::string> expected = {
      "ff", "-hide_banner", "-loglevel", "error", "-y",      "-nostdin", "-i",      "a b.m4a",
      "-i", "v.mp4",        "-acodec",   "copy",  "-vcodec", "copy",     "/o/t.mp4"};
  EXPECT_EQ(merge_command("ff", "a b.m4a", "v.mp4", "/o/t.mp4"), expected);
}

TEST(FailureReport, PrefersStandardErrorThenOutputThenAFixedText) {
  EXPECT_EQ(failure_report("\n  bad input\u3000\n", "ignored"), "bad input");
  EXPECT_EQ(failure_report(" \n\t", "\u00a0from stdout\n"), "from stdout");
  EXPECT_EQ(failure_report("", "\u2028"), "Unknown error.");
  EXPECT_EQ(failure_report("\u200bzero width", ""), "\u200bzero width");
}

TEST(OutputArgument, KeepsAPathThatBeginsWithADashFromBeingReadAsAnOption) {
  EXPECT_EQ(output_argument("-out/t.mp4", Os::posix), "./-out/t.mp4");
  EXPECT_EQ(output_argument("-out\\t.mp4", Os::windows), ".\\-out\\t.mp4");
  EXPECT_EQ(output_argument("out/-t.mp4", Os::posix), "out/-t.mp4");
  EXPECT_EQ(output_argument("/o/t.mp4", Os::posix), "/o/t.mp4");
}

struct LookupCase {
  Os os;
  std::string path_env;
  std::set<std::string> files;
  std::string found;
  SearchPath search;
};

TEST(FindFfmpeg, TakesTheFirstFileAlongPathThenTheProgramFolderThenTheBareName) {
  const LookupCase cases[] = {
      {Os::posix, "/a:/b", {"/a/ffmpeg", "/b/ffmpeg", "/prog/ffmpeg"}, "/a/ffmpeg", SearchPath::no},
      {Os::posix, "/a:/b", {"/b/ffmpeg"}, "/b/ffmpeg", SearchPath::no},
      {Os::posix, "/a", {"/prog/ffmpeg"}, "/prog/ffmpeg", SearchPath::no},
      {Os::posix, "/a", {}, "ffmpeg", SearchPath::yes},
      // Empty entries join to the bare name, tested relative to the working directory.
      {Os::posix, "/a::/b", {"ffmpeg"}, "ffmpeg", SearchPath::no},
      {Os::posix, "", {"ffmpeg"}, "ffmpeg", SearchPath::no},
      {Os::posix, "rel/bin", {"rel/bin/ffmpeg"}, "rel/bin/ffmpeg", SearchPath::no},
      // Quotes around an entry go; quotes with a space outside them stay.
      {Os::posix, "\"/q\"", {"/q/ffmpeg"}, "/q/ffmpeg", SearchPath::no},
      {Os::posix, "\"\"", {"ffmpeg"}, "ffmpeg", SearchPath::no},
      {Os::posix, " \"/q\"", {"/q/ffmpeg", " \"/q/ffmpeg"}, " \"/q/ffmpeg", SearchPath::no},
      {Os::windows, "C:\\a;\"D:\\b\"", {"D:\\b\\ffmpeg.exe"}, "D:\\b\\ffmpeg.exe", SearchPath::no},
      // A separator inside quotes still splits; each half loses its one outer quote.
      {Os::windows, "\"C:\\x;y\"", {"y\\ffmpeg.exe"}, "y\\ffmpeg.exe", SearchPath::no},
      {Os::windows, "C:;D:\\", {"C:ffmpeg.exe"}, "C:ffmpeg.exe", SearchPath::no},
      {Os::windows, "C:\\a", {"C:\\prog\\ffmpeg.exe"}, "C:\\prog\\ffmpeg.exe", SearchPath::no},
      {Os::windows, "C:\\a", {"C:\\a\\ffmpeg"}, "ffmpeg.exe", SearchPath::yes},
  };
  for (const LookupCase& c : cases) {
    const std::string prog = c.os == Os::windows ? "C:\\prog" : "/prog";
    const ToolChoice choice = find_ffmpeg(
        c.path_env, prog, c.os, [&](const std::string& p) { return c.files.count(p) > 0; });
    EXPECT_EQ(choice.path, c.found) << c.path_env;
    EXPECT_EQ(choice.search, c.search) << c.path_env;
  }
}

}  // namespace
}  // namespace vantrel
