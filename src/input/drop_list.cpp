#include "input/drop_list.hpp"

#include "platform/system.hpp"
#include "platform/text.hpp"
#include "tk/lists.hpp"

namespace vantrel {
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
