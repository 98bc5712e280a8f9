#include "input/drop_list.hpp"

#include <optional>

#include "platform/system.hpp"
#include "platform/text.hpp"
#include "tk/lists.hpp"

namespace vantrel {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" that no two hexadecimal digits follow is a character of the name.
std::string percent_decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The path part of a `file:` URI of this machine, still escaped; none for any other line.
std::optional<std::string_view> local_file_part(std::string_view line, std::string_view this_host) {
  if (ascii_lower(line.substr(0, 5)) != "file:") return {};
  std::string_view rest = line.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string host = ascii_lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost" && host != ascii_lower(this_host)) return {};
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return {};
  return rest;
}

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

std::vector<std::string> parse_dnd_list(
    std::string_view data, const std::function<bool(const std::string&)>& names_something) {
  std::vector<std::string> items =
      tk::split_list(data).value_or(std::vector<std::string>{std::string(data)});
  // White space at a name's end, and braces or quotes around it, can be part of a real name:
  // cleaning such an item could make it name another file.
  for (std::string& item : items) {
    const std::string_view cleaned = cleaned_view(item);
    if (cleaned.size() != item.size() && !names_something(item)) keep_only(item, cleaned);
  }
  return items;
}

std::vector<std::string> parse_dnd_list(std::string_view data) {
  return parse_dnd_list(
      data, [](const std::string& item) { return is_regular_file(item) || is_directory(item); });
}

std::vector<std::string> paths_of_uri_list(std::string_view list, std::string_view this_host,
                                           const std::function<std::string(std::string)>& to_text) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Some sources end the list with a NUL, as a C string.
    while (line.ends_with('\0')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '/') {
      paths.push_back(to_text(std::string(line)));
    } else if (const std::optional<std::string_view> part = local_file_part(line, this_host)) {
      paths.push_back(to_text(percent_decoded(*part)));
    }
  }
  return paths;
}

std::vector<std::string> paths_of_uri_list(std::string_view list) {
  return paths_of_uri_list(list, host_name(), [](std::string bytes) {
    Expected<std::string, DecodeError> text = decode_system_text(bytes);
    return text ? std::move(*text) : bytes;
  });
}

std::string repair_dropped_bytes(
    std::string_view data,
    const std::function<Expected<std::string, DecodeError>(std::string)>& decode) {
  std::optional<std::string> bytes = latin1_bytes(data);
  if (!bytes) return std::string(data);
  return decode(std::move(*bytes)).value_or(std::string(data));
}

std::string repair_dropped_bytes(std::string_view data) {
  return repair_dropped_bytes(
      data, [](std::string bytes) { return decode_system_text(std::move(bytes)); });
}

}  // namespace vantrel
