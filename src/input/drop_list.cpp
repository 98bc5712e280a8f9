#include "input/drop_list.hpp"

#include "platform/text.hpp"

namespace vantrel {

std::optional<std::vector<std::string>> split_shell_words(std::string_view text) {
  enum class Mode { plain, single_quoted, double_quoted };
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // a quoted stretch with nothing in it still makes a word
  Mode mode = Mode::plain;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    switch (mode) {
      case Mode::plain:
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
          if (in_word) words.push_back(std::move(word));
          word.clear();
          in_word = false;
        } else if (c == '\\') {
          if (i + 1 == n) return std::nullopt;
          word += text[++i];
          in_word = true;
        } else if (c == '\'') {
          mode = Mode::single_quoted;
          in_word = true;
        } else if (c == '"') {
          mode = Mode::double_quoted;
          in_word = true;
        } else {
          word += c;
          in_word = true;
        }
        break;
      case Mode::single_quoted:
        if (c == '\'')
          mode = Mode::plain;
        else
          word += c;
        break;
      case Mode::double_quoted:
        if (c == '"') {
          mode = Mode::plain;
        } else if (c == '\\') {
          if (i + 1 == n) return std::nullopt;
          const char next = text[++i];
          if (next != '"' && next != '\\') word += c;
          word += next;
        } else {
          word += c;
        }
        break;
    }
  }
  if (mode != Mode::plain) return std::nullopt;
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::string clean_quoted_win_path(std::string_view s) {
  std::string t = trim_white_space(s);
  if (t.size() >= 2 && t.front() == '{' && t.back() == '}') t = t.substr(1, t.size() - 2);
  if (!t.empty() && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
    t = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
  return t;
}

std::vector<std::string> parse_drop_list(std::string_view data) {
  std::string quoted(data);
  for (char& c : quoted)
    if (c == '{' || c == '}') c = '"';
  std::vector<std::string> items =
      split_shell_words(quoted).value_or(std::vector<std::string>{std::string(data)});
  for (std::string& item : items) item = clean_quoted_win_path(item);
  return items;
}

}  // namespace vantrel
