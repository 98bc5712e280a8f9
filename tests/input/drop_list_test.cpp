#include "input/drop_list.hpp"

#include <gtest/gtest.h>

#include "app/app.hpp"

namespace vantrel {
namespace {

using Items = std::vector<std::string>;

struct Case {
  std::string data;
  Items items;
};

template <std::size_t N>
void expect_all(const Case (&cases)[N]) {
  for (const Case& c : cases) EXPECT_EQ(App::parse_dnd_list(c.data), c.items) << c.data;
}

TEST(DropList, BracedPathsKeepTheirSpaces) {
  const Case cases[] = {
      {"{/tmp/a b.m4a} /tmp/c.mp4", {"/tmp/a b.m4a", "/tmp/c.mp4"}},
      {"{/x/音频 文件.m4a} /x/视频😀.mp4", {"/x/音频 文件.m4a", "/x/视频😀.mp4"}},
      {"  /a\t/b\r\n/c  ", {"/a", "/b", "/c"}},
      {"/a/#1 $HOME ~/x", {"/a/#1", "$HOME", "~/x"}},
      {"\"/q/a b\" '/s/c d'", {"/q/a b", "/s/c d"}},
  };
  expect_all(cases);
}

TEST(DropList, AnApostropheOutsideBracesRunsToTheNextOne) {
  const Case cases[] = {
      {"/a/'x'.mp3", {"/a/x.mp3"}},
      {"/a/it's /b/dad's.mp4", {"/a/its /b/dads.mp4"}},
      {"/a/it's {b c} d's", {"/a/its \"b c\" ds"}},
      // No later apostrophe: the splitting fails and the whole data is the one item.
      {"/a/it's", {"/a/it's"}},
      {"  /a/it's /b/x.mp4 ", {"/a/it's /b/x.mp4"}},
  };
  expect_all(cases);
}

TEST(DropList, QuotesInsideBracesAndDoubleQuotesSurvive) {
  const Case cases[] = {
      {"{/a/it's here.mp3}", {"/a/it's here.mp3"}},
      {"{'x y'}", {"x y"}},  // kept by the split, removed by the cleaning
      {"\"it's\"", {"it's"}},
      {"'a\"b'", {"a\"b"}},
      {"/a\\'b /c\\\"d", {"/a'b", "/c\"d"}},
      // Braces with double quotes just inside, or the other way round, split at spaces.
      {"{\"a b\"}", {"a", "b"}},
      {"\"{a b}\"", {"a", "b"}},
  };
  expect_all(cases);
}

TEST(DropList, BackslashesEscapeOutsideBracesAndMostlySurviveInside) {
  const Case cases[] = {
      {"/a\\b", {"/ab"}},
      {"/a\\\\b", {"/a\\b"}},
      {"/a\\ b /c", {"/a b", "/c"}},
      {"C:\\Users\\x.mp3", {"C:Usersx.mp3"}},
      {"/a/b\\", {"/a/b\\"}},  // a trailing backslash fails the split
      {"a\\\nb", {"a\nb"}},
      {"{C:\\My Music\\a.mp3}", {"C:\\My Music\\a.mp3"}},
      {"{C:\\dir\\\\x y}", {"C:\\dir\\x y"}},
      {"\"a\\$b\\`c\"", {"a\\$b\\`c"}},
      // A backslash before the closing brace escapes it: alone, the item still comes out right.
      {"{C:\\my dir\\}", {"C:\\my dir\\"}},
      {"{C:\\my dir\\} {D:\\x y}", {"C:\\my dir\\} {D:\\x y"}},
  };
  expect_all(cases);
}

TEST(DropList, EmptyItemsAndOtherWhiteSpace) {
  const Case cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"'", {""}},
      {"\"", {""}},
      {"{", {"{"}},
      {"}", {"}"}},
      {"{}", {""}},
      {"{ }", {""}},
      {"{\u3000}", {""}},
      {"\f", {""}},
      {"\u3000 \u00a0\v", {"", ""}},
      {"a {} b", {"a", "", "b"}},
      {"\u00a0/x.mp3\u2003", {"/x.mp3"}},
      {"\u200b/x.mp3", {"\u200b/x.mp3"}},
  };
  expect_all(cases);
}

TEST(CleanQuotedWinPath, RemovesOneLayerOfBracesThenOneOfQuotes) {
  const std::pair<std::string, std::string> cases[] = {
      {" {\"C:\\a b\"} ", "C:\\a b"},
      {"{{x}}", "{x}"},
      {"\"'x'\"", "'x'"},
      {"\"x'", "\"x'"},
      {"'", ""},
      {"\"", ""},
      {"{", "{"},
      {"{x", "{x"},
      {"\u3000\"x\"\u3000", "x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(clean_quoted_win_path(in), out) << in;
}

TEST(ShellSplit, FailsOnlyInsideQuotesOrAfterAnEscapingBackslash) {
  EXPECT_FALSE(split_shell_words("'open"));
  EXPECT_FALSE(split_shell_words("\"open"));
  EXPECT_FALSE(split_shell_words("\"a\\"));
  EXPECT_FALSE(split_shell_words("a\\"));
  EXPECT_EQ(split_shell_words("''"), Items{""});
  EXPECT_EQ(split_shell_words("a''b \"\""), (Items{"ab", ""}));
}

TEST(DropList, ManyNamesAreSplitInOnePass) {
  std::string data;
  for (int i = 0; i < 100000; ++i) data += "{/media/name " + std::to_string(i) + ".mp4} ";
  const Items items = App::parse_dnd_list(data);
  ASSERT_EQ(items.size(), 100000u);
  EXPECT_EQ(items[99999], "/media/name 99999.mp4");
}

}  // namespace
}  // namespace vantrel
