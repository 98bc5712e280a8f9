// Windows' DROPFILES blocks, which another program writes, are read within their bytes alone (the
// bytes are in a block of exactly their size, where the address sanitizer sees any read past it),
// and a list read from one has room in it for its names and their NULs.
//
// The drop-list parser never crashes or hangs, and its cleaning keeps to the rules: the items are
// the list's elements as Tcl reads them (or the whole text, when it is no list); one that names
// something is kept exactly, and any other is the element trimmed of white space once, then
// without one pair of braces, then without one pair of matching quotes. What "names something"
// is, is fixed here (an element of odd length) rather than asked of the file system, and the
// rules are written out here again, apart from the program's code.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "input/drop_list.hpp"
#include "platform/drop_files.hpp"
#include "platform/text.hpp"
#include "tk/lists.hpp"

namespace {

bool names_something(const std::string& item) {
  return item.size() % 2 == 1;
}

// The 29 characters of white space, in UTF-8.
constexpr std::array<std::string_view, 29> white_space = {
    "\t",           "\n",           "\v",           "\f",           "\r",
    "\x1c",         "\x1d",         "\x1e",         "\x1f",         " ",
    "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81",
    "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86",
    "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
    "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};

std::string_view trimmed(std::string_view s) {
  for (bool again = true; again;) {
    again = false;
    for (const std::string_view w : white_space) {
      if (s.substr(0, w.size()) == w) s.remove_prefix(w.size()), again = true;
      if (s.size() >= w.size() && s.substr(s.size() - w.size()) == w)
        s.remove_suffix(w.size()), again = true;
    }
  }
  return s;
}

std::string cleaned(std::string_view s) {
  s = trimmed(s);
  if (s.size() >= 2 && s.front() == '{' && s.back() == '}') s = s.substr(1, s.size() - 2);
  if (s.size() == 1 && (s[0] == '"' || s[0] == '\'')) return "";
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  return std::string(s);
}

void expect(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    const auto block = std::make_unique<char[]>(size);
    std::copy(data, data + size, block.get());
    std::size_t ansi_bytes = 0;
    const auto list =
        vantrel::read_drop_files(std::string_view(block.get(), size), [&](std::string bytes) {
          ansi_bytes += bytes.size() + 1;
          return bytes;
        });
    if (list) {
      expect(size >= 20);
      // UTF-8 takes at most three bytes for each UTF-16 unit.
      std::size_t units = 0;
      for (const std::string& p : list->paths) units += p.size() / 3 + 1;
      expect(ansi_bytes <= size - 20 && units <= size - 20);
    }
  }
  // Drops arrive as text: what Tcl hands over is valid UTF-8.
  const std::string text =
      vantrel::valid_utf8(std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> items = vantrel::parse_dnd_list(text, names_something);
  const std::vector<std::string> elements =
      tk::split_list(text).value_or(std::vector<std::string>{text});
  expect(items.size() == elements.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& element = elements[i];
    expect(items[i] == (names_something(element) ? element : cleaned(element)));
    expect(element.find(items[i]) != std::string::npos);
  }
  return 0;
}
