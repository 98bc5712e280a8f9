#include "platform/win_cmdline.hpp"

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "support/nul_split.hpp"
#include "support/windows_split.hpp"

namespace vantrel {
namespace {

// Argument lists that are hard to quote: backslashes before quotes and at the end, empty
// arguments, tabs, quotes inside and around.
const std::vector<std::vector<std::string>>& hard_vectors() {
  static const std::vector<std::vector<std::string>> vectors = {
      {"x", "", "\"", "\\", "\\\\", "\\\"", "a\\\\\"b c", " ", "\t", "end\\"},
      {"x", "\"\"", "\\\"\\\"", "trailing space ", "'single'", "\t\tlead", "tail\t"},
      {"x", "a\\\\\\", "b\\\\\\ c", "\"quoted\"", "mid\"dle", "\\\\srv\\share\\", ""},
      {"x", "C:\\Program Files\\", "\\\"\\\\", "a b\\\\", "\"\\", "x\ty\\\""},
  };
  return vectors;
}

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
  std::vector<std::vector<std::string>> vectors = {
      {"C:\\Program Files\\ffmpeg\\ffmpeg.exe", "-i", "D:\\视频 1\\a.m4a", "-y", "out.mp4"},
      {"x", "😀 emoji", "音频 \"引号\"\\"},
  };
  vectors.insert(vectors.end(), hard_vectors().begin(), hard_vectors().end());
  for (const auto& args : vectors) {
    const std::string line = join_windows_command_line(args);
    EXPECT_EQ(testing::split_windows_command_line(line), args) << line;
  }
}

#ifdef _WIN32
// The same lists through the real runtime of Windows, so that a mistake made alike in the quoting
// and in the splitter above cannot pass: the child prints what arrived, as its C runtime split the
// command line for main, and as the system's own splitter reads it.
TEST(WindowsQuoting, HardArgumentListsArriveThroughTheRealRuntimeUnchanged) {
  for (const auto& args : hard_vectors()) {
    for (const char* mode : {"crt-echo", "echo"}) {
      std::vector<std::string> run = {TEST_CHILD, mode};
      run.insert(run.end(), args.begin() + 1, args.end());
      const auto r = run_captured({.args = run});
      ASSERT_TRUE(r) << describe(r.error().error);
      std::vector<std::string> arrived = split_nul(r->out);
      ASSERT_GE(arrived.size(), 2u) << mode;
      arrived.erase(arrived.begin(), arrived.begin() + 2);
      EXPECT_EQ(arrived, std::vector<std::string>(args.begin() + 1, args.end()))
          << mode << ": " << join_windows_command_line(run);
    }
  }
}
#endif

}  // namespace
}  // namespace vantrel
