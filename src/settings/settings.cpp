#include "settings/settings.hpp"

#include <algorithm>

#include "platform/file_replace.hpp"
#include "platform/system.hpp"
#include "platform/text.hpp"

namespace vantrel {

std::size_t json_nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

Json parse_settings(std::string_view bytes) {
  // The parser would skip a byte-order mark silently; the file format has none, so such a file is
  // treated as unreadable like any other that is not plain JSON.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Json::object();
  if (first_invalid_utf8(bytes)) return Json::object();
  if (json_nesting_depth(bytes, settings_max_depth) > settings_max_depth) return Json::object();
  Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Json::object();
  return value;
}

namespace {

// Every string and key of the value is valid UTF-8. Values keep within `settings_max_depth`.
bool all_text_valid(const Json& value) {
  if (value.is_string()) return !first_invalid_utf8(value.get_ref<const std::string&>());
  if (value.is_object()) {
    for (const auto& [key, member] : value.items())
      if (first_invalid_utf8(key) || !all_text_valid(member)) return false;
  } else if (value.is_array()) {
    for (const Json& element : value)
      if (!all_text_valid(element)) return false;
  }
  return true;
}

}  // namespace

Expected<std::string, std::string> settings_text(const Json& value, Os os) {
  if (!all_text_valid(value)) return Unexpected(std::string("a string is not valid UTF-8"));
  const std::string text = value.dump(2, ' ', /*ensure_ascii=*/false);
  if (os != Os::windows) return text;
  // Strings hold their line breaks escaped, so every raw line feed is a structural one.
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

std::string initial_outdir(const Json& settings) {
  if (!settings.is_object()) return "";
  const auto it = settings.find("outdir");
  if (it == settings.end()) return "";
  const Json& v = *it;
  if (v.is_string()) return v.get<std::string>();
  const bool empty = v.is_null() || (v.is_boolean() && !v.get<bool>()) ||
                     (v.is_number() && v.get<double>() == 0.0) ||
                     ((v.is_array() || v.is_object()) && v.empty());
  return empty ? "" : v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json with_outdir(const Json& settings, std::string_view folder) {
  Json out = settings.is_object() ? settings : Json::object();
  out["outdir"] = std::string(folder);
  return out;
}

Expected<void, std::string> write_settings_file(std::string_view path, const Json& settings,
                                                Os os) {
  const Expected<std::string, std::string> text = settings_text(settings, os);
  if (!text) return Unexpected(text.error());
  if (const Expected<void> written = write_file_replacing(path, *text); !written)
    return Unexpected(describe(written.error()));
  // A save that was killed part way left its temporary file behind; one older than a minute
  // belongs to no save still running, whichever copy of the program made it. What cannot be
  // removed now is tried again at the next save.
  (void)remove_stale_temporaries(path, 60);
  return {};
}

Json load_settings(std::string_view config_path) {
  if (!is_regular_file(config_path)) return Json::object();
  const Expected<std::string> bytes = read_file(config_path);
  if (!bytes) return Json::object();
  return parse_settings(*bytes);
}

Settings::Settings(std::string_view program_folder)
    : config_path_(join_path(program_folder, settings_file_name, host_os)),
      value_(load_settings(config_path_)) {}

void Settings::save_outdir(std::string_view path) {
  value_ = with_outdir(value_, path);
  // The one place where a failed save ends: silently, as every failure of the settings file.
  (void)write_settings_file(config_path_, value_, host_os);
}

}  // namespace vantrel
