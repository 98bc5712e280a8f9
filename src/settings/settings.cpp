#include "settings/settings.hpp"

#include <algorithm>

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

std::string settings_text(const Json& value, Os os) {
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

bool write_settings_file(std::string_view path, const Json& settings, Os os) {
  try {
    if (!write_file_replacing(path, settings_text(settings, os))) return false;
    // A save that was killed part way left its temporary file behind; one older than a minute
    // belongs to no save still running, whichever copy of the program made it.
    remove_stale_temporaries(path, 60);
    return true;
  } catch (const std::exception&) {
    return false;  // a string that is not valid UTF-8 has no written form
  }
}

}  // namespace vantrel
