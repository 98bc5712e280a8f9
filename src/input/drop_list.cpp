#include "input/drop_list.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace vantrel {

std::optional<std::vector<std::string>> split_shell_words(std::string_view text) {
  enum class Mode { plain, single_quoted, double_quoted };
  const auto is_sep = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // Runs of separators bound the number of words from above; reserving once keeps a drop of many
  // names from growing the list again and again.
  std::size_t runs = 0;
  for (std::size_t k = 0; k < text.size(); ++k)
    if (is_sep(text[k]) && (k + 1 == text.size() || !is_sep(text[k + 1]))) ++runs;
  std::vector<std::string> words;
  words.reserve(runs + 1);
  std::string word;
  bool in_word = false;  // a quoted stretch with nothing in it still makes a word
  Mode mode = Mode::plain;
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Runs of ordinary characters are copied in one piece; only the characters that matter in the
  // current mode are looked at one by one.
  const auto copy_until = [&](std::string_view stops) {
    const std::size_t end = std::min(text.find_first_of(stops, i), n);
    word.append(text.substr(i, end - i));
    i = end;
  };
  while (i < n) {
    switch (mode) {
      case Mode::plain: {
        const std::size_t before = i;
        copy_until(" \t\r\n\\'\"");
        in_word = in_word || i > before;
        if (i == n) break;
        const char c = text[i++];
        if (c == '\\') {
          if (i == n) return std::nullopt;
          word += text[i++];
          in_word = true;
        } else if (c == '\'' || c == '"') {
          mode = c == '\'' ? Mode::single_quoted : Mode::double_quoted;
          in_word = true;
        } else if (in_word) {
          words.push_back(std::move(word));
          word.clear();
          in_word = false;
        }
        break;
      }
      case Mode::single_quoted:
        copy_until("'");
        if (i == n) return std::nullopt;
        ++i;
        mode = Mode::plain;
        break;
      case Mode::double_quoted:
        copy_until("\"\\");
        if (i == n) return std::nullopt;
        if (text[i++] == '"') {
          mode = Mode::plain;
        } else {
          if (i == n) return std::nullopt;
          const char next = text[i++];
          if (next != '"' && next != '\\') word += '\\';
          word += next;
        }
        break;
    }
  }
  if (mode != Mode::plain) return std::nullopt;
  if (in_word) words.push_back(std::move(word));
  return words;
}

namespace {

std::string_view cleaned_view(std::string_view s) {
  std::string_view t = trim_white_space_view(s);
  if (t.size() >= 2 && t.front() == '{' && t.back() == '}') t = t.substr(1, t.size() - 2);
  if (!t.empty() && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
    t = t.substr(1, t.size() >= 2 ? t.size() - 2 : 0);  // stays a view into `s`
  return t;
}

}  // namespace

std::string clean_quoted_win_path(std::string_view s) {
  return std::string(cleaned_view(s));
}

std::vector<std::string> parse_drop_list(std::string_view data) {
  std::string quoted(data);
  std::replace(quoted.begin(), quoted.end(), '{', '"');
  std::replace(quoted.begin(), quoted.end(), '}', '"');
  std::vector<std::string> items =
      split_shell_words(quoted).value_or(std::vector<std::string>{std::string(data)});
  for (std::string& item : items) keep_only(item, cleaned_view(item));
  return items;
}

}  // namespace vantrel
