#include "platform/win_cmdline.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(WindowsQuoting, QuotesOnlyWhereTheConventionNeedsIt) {
  struct Case {
    std::string arg, quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"C:\\dir\\", "C:\\dir\\"},              // no quote follows: backslashes stand
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // the closing quote follows: doubled
      {"a\"b", "a\\\"b"},
      {"a\\\"b", "a\\\\\\\"b"},
      {"\\\\srv\\x y", "\"\\\\srv\\x y\""},
      {"音频 文件.m4a", "\"音频 文件.m4a\""},
      {"line\nbreak", "line\nbreak"},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_windows_arg(c.arg), c.quoted) << c.arg;
}

TEST(WindowsQuoting, TortureVectorsSurviveTheRuntimesSplit) {
  const std::vector<std::vector<std::string>> vectors = {
      {"C:\\Program Files\\ffmpeg\\ffmpeg.exe", "-i", "D:\\视频 1\\a.m4a", "-y", "out.mp4"},
      {"x", "", "\"", "\\", "\\\\", "\\\"", "a\\\\\"b c", " ", "\t", "end\\"},
      {"x", "\"\"", "\\\"\\\"", "trailing space ", "😀 emoji", "'single'"},
      {"x", "a\\\\\\", "b\\\\\\ c", "\"quoted\"", "mid\"dle"},
  };
  for (const auto& args : vectors) {
    const std::string line = join_windows_command_line(args);
    EXPECT_EQ(split_windows_command_line(line), args) << line;
  }
}

}  // namespace
}  // namespace vantrel
