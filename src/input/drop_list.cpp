#include "input/drop_list.hpp"

#include <utility>

#include "platform/text.hpp"

namespace vantrel {
namespace {

// The bytes Tcl separates list elements with.
bool is_list_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the UTF-8 sequence that starts at `text[i]`; 1 for a byte that starts none.
std::size_t char_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t n = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
  if (i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Tcl's one-letter escapes for control characters, read and written alike.
constexpr std::pair<char, char> control_escapes[] = {
    {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'},
};

// One backslash sequence, as Tcl 8.6 reads it.
struct Escape {
  std::size_t length = 1;  // bytes taken, the backslash included
  char32_t value = '\\';
  bool literal_char = false;  // the character after the backslash stands for itself
};

// Reads up to `max` hex digits at `text[i]`.
std::size_t read_hex(std::string_view text, std::size_t i, std::size_t max, char32_t& value) {
  std::size_t n = 0;
  value = 0;
  while (n < max && i + n < text.size() && hex_value(text[i + n]) >= 0) {
    value = (value << 4) | static_cast<char32_t>(hex_value(text[i + n]));
    ++n;
  }
  return n;
}

// The sequence at `text[i]`, which is a backslash.
Escape read_escape(std::string_view text, std::size_t i) {
  const std::size_t left = text.size() - i;
  if (left == 1) return {};  // a backslash at the very end stands for itself
  const char c = text[i + 1];
  for (const auto& [letter, control] : control_escapes)
    if (c == letter) return {2, static_cast<char32_t>(control)};
  switch (c) {
    case 'x':
    case 'u':
    case 'U': {
      const std::size_t digits = c == 'x' ? 2 : c == 'u' ? 4 : 8;
      char32_t value = 0;
      const std::size_t n = read_hex(text, i + 2, std::min(digits, left - 2), value);
      if (n == 0) return {2, static_cast<char32_t>(c)};
      if (c == 'x') value &= 0xFF;
      // Tcl 8.6 holds characters up to U+FFFF only.
      if (c == 'U' && value > 0xFFFF) value = 0xFFFD;
      return {2 + n, value};
    }
    case '\n': {
      // A line break and the spaces and tabs after it stand for one space.
      std::size_t n = 2;
      while (n < left && (text[i + n] == ' ' || text[i + n] == '\t')) ++n;
      return {n, ' '};
    }
    default:
      break;
  }
  if (is_octal(c)) {
    char32_t value = static_cast<char32_t>(c - '0');
    if (left == 2 || !is_octal(text[i + 2])) return {2, value};
    value = (value << 3) + static_cast<char32_t>(text[i + 2] - '0');
    if (left == 3 || !is_octal(text[i + 3]) || value >= 0x20) return {3, value};
    return {4, ((value << 3) + static_cast<char32_t>(text[i + 3] - '0')) & 0xFF};
  }
  // Any other character stands for itself, except that Tcl 8.6, which holds characters up to
  // U+FFFF only, reads an escaped one beyond that as U+FFFD.
  const std::size_t n = char_length(text, i + 1);
  if (n == 4) return {5, 0xFFFD};
  return {1 + n, 0, true};
}

// Appends code points that escapes gave; a high and a low surrogate next to each other make one
// character, and a surrogate on its own becomes U+FFFD, so that the text stays UTF-8.
class Collapsed {
 public:
  explicit Collapsed(std::string& out) : out_(out) {}
  void code_point(char32_t c) {
    if (c >= 0xDC00 && c <= 0xDFFF && high_ != 0) {
      append_utf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (c - 0xDC00));
      high_ = 0;
      return;
    }
    flush();
    if (c >= 0xD800 && c <= 0xDBFF)
      high_ = c;
    else
      append_utf8(out_, c >= 0xDC00 && c <= 0xDFFF ? 0xFFFD : c);
  }
  void bytes(std::string_view b) {
    if (b.empty()) return;
    flush();
    out_.append(b);
  }
  /// Ends the text: a high surrogate still waiting stands alone.
  void flush() {
    if (high_ != 0) append_utf8(out_, 0xFFFD);
    high_ = 0;
  }

 private:
  std::string& out_;
  char32_t high_ = 0;
};

// The value of a quoted or bare element: its backslash sequences replaced.
std::string collapse(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  Collapsed sink(out);
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t slash = std::min(raw.find('\\', i), raw.size());
    sink.bytes(raw.substr(i, slash - i));
    i = slash;
    if (i == raw.size()) break;
    const Escape e = read_escape(raw, i);
    if (e.literal_char)
      sink.bytes(raw.substr(i + 1, e.length - 1));
    else
      sink.code_point(e.value);
    i += e.length;
  }
  sink.flush();
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> split_tcl_list(std::string_view text) {
  std::vector<std::string> items;
  const std::size_t n = text.size();
  std::size_t p = 0;
  for (;;) {
    while (p < n && is_list_space(text[p])) ++p;
    if (p == n) return items;
    const char open = text[p];
    const bool braced = open == '{';
    const bool quoted = open == '"';
    if (braced || quoted) ++p;
    const std::size_t start = p;
    int depth = braced ? 1 : 0;
    std::size_t end = std::string_view::npos;
    while (p < n) {
      const char c = text[p];
      if (c == '\\') {
        // Skipped over in every kind of element, so that an escaped brace or quote ends nothing.
        p += read_escape(text, p).length;
        continue;
      }
      if (braced && c == '{') {
        ++depth;
      } else if (braced && c == '}' && --depth == 0) {
        end = p++;
        break;
      } else if (quoted && c == '"') {
        end = p++;
        break;
      } else if (!braced && !quoted && is_list_space(c)) {
        end = p;
        break;
      }
      ++p;
    }
    if (end == std::string_view::npos) {
      if (braced || quoted) return std::nullopt;  // unmatched brace or quote
      end = n;
    } else if ((braced || quoted) && p < n && !is_list_space(text[p])) {
      return std::nullopt;  // something other than a separator after the closing brace or quote
    }
    const std::string_view raw = text.substr(start, end - start);
    items.push_back(braced ? std::string(raw) : collapse(raw));
  }
}

namespace {

bool is_special(char c) {
  switch (c) {
    case '{':
    case '}':
    case '[':
    case ']':
    case '$':
    case ';':
    case '"':
    case '\\':
      return true;
    default:
      return is_list_space(c);
  }
}

// Braces keep an element literal unless it holds a brace itself or ends in an odd run of
// backslashes, which would escape the closing brace.
bool can_brace(std::string_view item) {
  if (item.find_first_of("{}") != std::string_view::npos) return false;
  std::size_t slashes = 0;
  while (slashes < item.size() && item[item.size() - 1 - slashes] == '\\') ++slashes;
  return slashes % 2 == 0;
}

}  // namespace

std::string tcl_list_form(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ' ';
    bool plain = !item.empty() && item.front() != '#';
    for (const char c : item) plain = plain && !is_special(c);
    if (plain) {
      out += item;
    } else if (can_brace(item)) {
      out += '{';
      out += item;
      out += '}';
    } else {
      for (std::size_t k = 0; k < item.size(); ++k) {
        const char c = item[k];
        char letter = 0;
        for (const auto& [l, control] : control_escapes)
          if (c == control) letter = l;
        if (letter) {
          out += '\\';
          out += letter;
          continue;
        }
        if (is_special(c) || (c == '#' && k == 0)) out += '\\';
        out += c;
      }
    }
  }
  return out;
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
  std::vector<std::string> items =
      split_tcl_list(data).value_or(std::vector<std::string>{std::string(data)});
  for (std::string& item : items) keep_only(item, cleaned_view(item));
  return items;
}

}  // namespace vantrel
