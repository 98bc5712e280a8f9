#include "platform/text.hpp"

#include <cstdint>

namespace vantrel {
namespace {

struct Decoded {
  char32_t cp;
  std::size_t len;  // 0 when the sequence is invalid
};

// Needs i < s.size(), as the lead byte is read unchecked. Each continuation byte adds six bits: E2
// 82 AC goes from 0x2 to 0x82 to 0x20AC, with length 3.
Decoded decode_one(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len;
  char32_t cp;
  char32_t min;
  // C0 and C1 could only begin overlong forms, so they fall through to the invalid case.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + len > s.size()) return {0, 0};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Catches what the lead byte alone lets through: E0 80 80 decodes to 0, below its minimum of
  // 0x800, and F4 90 80 80 to 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, len};
}

// U+0009..U+000D, U+001C..U+001F, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000. U+200B, U+180E and U+FEFF are deliberately absent.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length of the white-space character that ends at `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  // Three bytes are enough, as the highest white-space character is U+3000. For its bytes E3 80
  // 80, lengths 1 and 2 start on a continuation byte and fail; length 3 matches.
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    const std::size_t start = end - len;
    const Decoded d = decode_one(s, start);
    if (d.len == len) return is_white_space(d.cp) ? len : 0;
  }
  return 0;
}

}  // namespace

// Does not check cp: a surrogate would be written as three bytes that decode_one rejects, so
// callers replace it beforehand.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Decoded d = decode_one(bytes, i);
    if (d.len == 0) return i;
    i += d.len;
  }
  return std::nullopt;
}

std::string valid_utf8(std::string text) {
  if (!first_invalid_utf8(text)) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Decoded d = decode_one(text, i);
    if (d.len > 0) {
      out.append(text, i, d.len);
      i += d.len;
      continue;
    }
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const bool surrogate = byte(i) == 0xED && i + 2 < text.size() && byte(i + 1) >= 0xA0 &&
                           byte(i + 1) <= 0xBF && (byte(i + 2) & 0xC0) == 0x80;
    append_utf8(out, 0xFFFD);
    // Other bad bytes are passed one at a time, so that a valid character right behind is kept: E2
    // 41 gives U+FFFD and then "A".
    i += surrogate ? 3 : 1;
  }
  return out;
}

std::string trim_white_space(std::string_view text) {
  return std::string(trim_white_space_view(text));
}

// The result points into the caller's storage and lives no longer than that. An invalid byte ends
// the trimming on its side; for text that is all white space, begin reaches the end and the view
// is empty.
std::string_view trim_white_space_view(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_one(text, begin);
    if (d.len == 0 || !is_white_space(d.cp)) break;
    begin += d.len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t len = white_space_before(text, end);
    if (len == 0) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

// Even an empty part must point into text, since its offset comes from subtracting pointers. The
// tail goes first: erasing the front would shift the bytes and make begin + part.size() wrong.
void keep_only(std::string& text, std::string_view part) {
  const auto begin = static_cast<std::size_t>(part.data() - text.data());
  text.erase(begin + part.size());
  text.erase(0, begin);
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string trim_field(std::string_view text) {
  const auto junk = [](char c) { return c == ' ' || c == '"'; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && junk(text[begin])) ++begin;
  while (end > begin && junk(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string normalise_line_endings(std::string text) {
  // The write position never passes the read position, so no unread byte is overwritten.
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      text[out++] = '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      text[out++] = text[i];
    }
  }
  text.resize(out);
  return text;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    Decoded d = decode_one(text, i);
    // The length of 1 keeps the loop moving. Unlike in valid_utf8, a surrogate in three-byte form
    // becomes three U+FFFD here.
    if (d.len == 0) d = {0xFFFD, 1};
    if (d.cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives the pair D83D DE00.
      const char32_t v = d.cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(d.cp);
    }
    i += d.len;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

std::optional<std::string> latin1_bytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  bool high = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const Decoded d = decode_one(text, i);
    if (d.len == 0 || d.cp > 0xFF) return std::nullopt;
    bytes += static_cast<char>(d.cp);
    high = high || d.cp > 0x7F;
    i += d.len;
  }
  // Pure ASCII would give back the same bytes, so it counts as nothing to convert. The text C3 83
  // C2 A9, by contrast, yields the bytes C3 A9.
  if (!high) return std::nullopt;
  return bytes;
}

}  // namespace vantrel
