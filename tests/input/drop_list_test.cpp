#include "input/drop_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text.hpp"
#include "tk/lists.hpp"

namespace vantrel {
namespace {

using Items = std::vector<std::string>;

struct Case {
  std::string data;
  Items items;
};

// The drop string is the toolkit's list; each element is then cleaned of one layer of braces and
// one of matching quotes, and a string that is no list is the one item.
TEST(DropList, ReadsTheToolkitsListForm) {
  const Case cases[] = {
      // Braced elements are literal: spaces, apostrophes, quotes, backslashes, $ and # survive.
      {"{/tmp/a b.m4a} /tmp/c.mp4", {"/tmp/a b.m4a", "/tmp/c.mp4"}},
      {"{/x/音频 文件.m4a} /x/视频😀.mp4", {"/x/音频 文件.m4a", "/x/视频😀.mp4"}},
      {"{/a b/Don't.m4a} {/a b/It's.mp4}", {"/a b/Don't.m4a", "/a b/It's.mp4"}},
      {"{/m/x{y}.mp4} {/m/\"q\".m4a}", {"/m/x{y}.mp4", "/m/\"q\".m4a"}},
      {"{/m/a\\\\b.mp4} {/m/$x #1.mp4}", {"/m/a\\\\b.mp4", "/m/$x #1.mp4"}},
      {"{\\\\server\\share\\a b.m4a} {C:\\My Music\\a.mp3}",
       {"\\\\server\\share\\a b.m4a", "C:\\My Music\\a.mp3"}},
      // Bare elements: apostrophes, quotes and braces inside a word are ordinary characters.
      {"/home/u/Music/Don't.m4a /home/u/Music/It's.mp4",
       {"/home/u/Music/Don't.m4a", "/home/u/Music/It's.mp4"}},
      {"/m/x{y}.mp4 /m/\"q\".m4a /a/#1 $HOME ~/x",
       {"/m/x{y}.mp4", "/m/\"q\".m4a", "/a/#1", "$HOME", "~/x"}},
      {"  /a\t/b\r\n/c\v/d\f/e  ", {"/a", "/b", "/c", "/d", "/e"}},
      // Backslash sequences in bare and quoted elements stand for what they name.
      {"/m/a\\\\\\\\b /m/dir\\\\ /a\\ b", {"/m/a\\\\b", "/m/dir\\", "/a b"}},
      {"/m/x\\{y\\}.mp4 /m/\\\"q\\\".m4a /m/\\$x\\ \\#1",
       {"/m/x{y}.mp4", "/m/\"q\".m4a", "/m/$x #1"}},
      {"\"/q/a b\" \"a\\\"b\" \"it's\"", {"/q/a b", "a\"b", "it's"}},
      {"a\\tb \\x41\\u4e2d\\101\\U4e2d \\q", {"a\tb", "A中A中", "q"}},
      {"a\\\n   b", {"a b"}},
      {"\\uD83D\\uDE00 \\uD83D", {"😀", "\uFFFD"}},
      {"/m/dir\\", {"/m/dir\\"}},  // a backslash at the very end stands for itself
      // The cleaning still removes one layer of braces and then one of matching quotes.
      {"{{x y}} {'x y'} {\"a b\"} \"{a b}\"", {"x y", "x y", "a b", "a b"}},
      {"\"/q/a b\" '/s/c d'", {"/q/a b", "'/s/c", "d'"}},
      // No list: the whole string, trimmed, without one outer pair of braces, is the one item.
      {" {C:\\my dir\\} ", {"C:\\my dir\\"}},
      {"{a} {b", {"{a} {b"}},
      {"{a}b {c}", {"a}b {c"}},
      {"\"a\"b", {"\"a\"b"}},
      {"\"open", {"\"open"}},
      // Empty items and white space that the list does not separate by.
      {"", {}},
      {" \t\r\n\v\f ", {}},
      {"'", {""}},
      {"\"", {""}},
      {"{", {"{"}},
      {"}", {"}"}},
      {"{} \"\" { } {\u3000}", {"", "", "", ""}},
      {"\u3000 \u00a0\v", {"", ""}},
      {"a {} b", {"a", "", "b"}},
      {"\u00a0/x.mp3\u2003", {"/x.mp3"}},
      {"\u200b/x.mp3", {"\u200b/x.mp3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_dnd_list(c.data), c.items) << c.data;
}

// The list form is Tcl's own (braces where they keep an item literal, else escapes).
TEST(DropList, ListFormReadsBackAsExactlyTheItems) {
  const std::pair<Items, std::string> cases[] = {
      {{"C:\\Users\\张三\\a b.m4a", "\\\\server\\share\\a.m4a"},
       "{C:\\Users\\张三\\a b.m4a} {\\\\server\\share\\a.m4a}"},
      {{"C:\\m\\Don't.mp4", "C:\\m\\x{y}.mp4"}, "{C:\\m\\Don't.mp4} {C:\\m\\x{y}.mp4}"},
      {{"/m/\"q\".m4a", "/m/dir\\", "/m/a\\\\"}, "/m/\\\"q\\\".m4a /m/dir\\\\ {/m/a\\\\}"},
      {{"", "#1", "$x", "a\nb", "视频😀.mp4"}, "{} #1 {$x} {a\nb} 视频😀.mp4"},
      {{"}{", "a\\", "\t"}, "\\}\\{ a\\\\ {\t}"},
      {{}, ""},
  };
  for (const auto& [items, form] : cases) {
    EXPECT_EQ(tk::list_form(items), form);
    EXPECT_EQ(tk::split_list(form).value_or(Items{"<no list>"}), items) << form;
  }
}

// Names that end in white space, or are wrapped in braces or quotes, exist on disk: such an item
// is taken as it arrived; the same text that names nothing is cleaned.
TEST(DropList, AnItemThatNamesSomethingAsItStandsIsNotCleaned) {
  const Items existing = {"/p/song.mp3 ", "/p/{x}", "/p/'y'", "/p/\u3000z\u3000"};
  const auto names_something = [&](const std::string& item) {
    return std::find(existing.begin(), existing.end(), item) != existing.end();
  };
  const std::string data = tk::list_form(existing);
  EXPECT_EQ(parse_dnd_list(data, names_something), existing);
  EXPECT_EQ(parse_dnd_list(data, [](const std::string&) { return false; }),
            (Items{"/p/song.mp3", "/p/{x}", "/p/'y'", "/p/\u3000z"}));
  EXPECT_EQ(parse_dnd_list(tk::list_form({"{/p/a b}", " /p/c "}), names_something),
            (Items{"/p/a b", "/p/c"}));
}

// tkdnd 2.6 on X11 hands each byte of a name over as a character; the bytes are read again in the
// file names' encoding, here UTF-8 (the GBK locale's case is a real drag, in the window tests).
TEST(DropList, BytesHandedOverAsCharactersAreReadInTheNamesEncoding) {
  const auto utf8 = [](std::string bytes) -> Expected<std::string, DecodeError> {
    if (first_invalid_utf8(bytes)) return Unexpected(DecodeError{"UTF-8", 0, {}});
    return bytes;
  };
  // "{/音频 1.m4a} /视频.mp4" with each UTF-8 byte taken as one Latin-1 character.
  std::string garbled;
  for (const unsigned char c : std::string("{/音频 1.m4a} /视频.mp4")) append_utf8(garbled, c);
  EXPECT_EQ(repair_dropped_bytes(garbled, utf8), "{/音频 1.m4a} /视频.mp4");
  EXPECT_EQ(repair_dropped_bytes("/plain.mp3", utf8), "/plain.mp3");
  EXPECT_EQ(repair_dropped_bytes("/café.mp3", utf8), "/café.mp3");  // é alone is not UTF-8
  EXPECT_EQ(repair_dropped_bytes("/音频.m4a", utf8), "/音频.m4a");  // already beyond U+00FF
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

TEST(DropList, AHundredThousandBracedNamesGiveAsManyPaths) {
  std::string data;
  for (int i = 0; i < 100000; ++i) data += "{/media/name " + std::to_string(i) + ".mp4} ";
  const Items items = parse_dnd_list(data);
  ASSERT_EQ(items.size(), 100000u);
  EXPECT_EQ(items[99999], "/media/name 99999.mp4");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Names as the file system holds them; a byte that is no UTF-8 stands for the locale's encoding.
std::string as_text(std::string bytes) {
  return bytes == "/x/\xd2\xf4.m4a" ? "/x/音.m4a" : bytes;
}

// A list of files is read line by line, so that what a source left unescaped stays in its name.
TEST(UriList, EachLineIsOneWholeName) {
  const struct {
    std::string list;
    Items paths;
  } cases[] = {
      // Escaped, as GTK and Qt write them, CRLF.
      {"file:///tmp/a%20b/%E9%9F%B3%E9%A2%91%20%231.m4a\r\nfile:///tmp/%2520.mp4\r\n",
       {"/tmp/a b/音频 #1.m4a", "/tmp/%20.mp4"}},
      // Unescaped spaces, "#", Chinese and emoji inside one line, as Xfe writes them.
      {"file:///tmp/xfe 1/音频 #1 😀.m4a\r\nfile:///tmp/xfe 1/视频 #2 😀.mp4\r\n",
       {"/tmp/xfe 1/音频 #1 😀.m4a", "/tmp/xfe 1/视频 #2 😀.mp4"}},
      // LF alone, no line end at the end, a name that ends in a space, a NUL at the end.
      {"file:///a/b \nfile:///c/d", {"/a/b ", "/c/d"}},
      {std::string("file:///a/b\r\n\0", 14), {"/a/b"}},
      // Comments and empty lines are no names.
      {"# a comment\r\n\r\nfile:///a/%23b\r\n#file:///c\r\n", {"/a/#b"}},
      // This machine's host, localhost, an empty one and none are this machine's; another host,
      // a web address, a relative line and a broken URI are passed over.
      {"file://localhost/a\r\nFILE://Here/b\r\nfile:/c\r\nfile://elsewhere/d\r\n"
       "https://example.com/e.mp4\r\nf.mp4\r\nfile://here\r\nfile:g\r\n",
       {"/a", "/b", "/c"}},
      // A bare absolute path, as some sources send, is taken as it stands.
      {"/home/u/a%20b.m4a\r\n", {"/home/u/a%20b.m4a"}},
      // A "%" that no two hexadecimal digits follow stays.
      {"file:///a/100%.m4a\r\nfile:///a/%zz%4\r\n", {"/a/100%.m4a", "/a/%zz%4"}},
      // Escapes give bytes, read in the names' encoding.
      {"file:///x/%D2%F4.m4a\r\n", {"/x/音.m4a"}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paths_of_uri_list(c.list, "here", as_text), c.paths) << c.list;
}

// What the drop's handler is given: a list that the toolkit's list rules read back whole.
TEST(UriList, ItsNamesReachTheHandlerWhole) {
  const Items paths = paths_of_uri_list(
      "file:///tmp/xfe 1/音频 {#1} 😀.m4a\r\nfile:///tmp/x\"y\\z'.mp4\r\n", "", as_text);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(parse_dnd_list(tk::list_form(paths), [](const std::string&) { return false; }), paths);
}

}  // namespace
}  // namespace vantrel
