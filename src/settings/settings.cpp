#include "settings/settings.hpp"

#include "platform/file_replace.hpp"
#include "platform/system.hpp"

namespace vantrel {

namespace {

// Reads JSON without keeping it, refusing it once arrays and objects nest deeper than the limit.
class DepthLimit final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_ <= settings_max_depth; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_ <= settings_max_depth; }
  bool end_array() override { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  std::size_t depth_ = 0;
};

}  // namespace

Json parse_settings(std::string_view bytes) {
  // The parser would skip a byte-order mark silently; the file format has none, so such a file is
  // treated as unreadable like any other that is not plain JSON.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Json::object();
  // The parser refuses text that is not valid UTF-8. It nests without limit, but copying,
  // comparing and writing a value recurse once a level: the depth is measured first.
  DepthLimit limit;
  if (!Json::sax_parse(bytes.begin(), bytes.end(), &limit)) return Json::object();
  Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Json::object();
  return value;
}

Expected<std::string, std::string> settings_text(const Json& value, Os os) {
  std::string text;
  // The library refuses to write a string (or key) that is not valid UTF-8, which has no written
  // form.
  try {
    text = value.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
  } catch (const Json::type_error& e) {
    return Unexpected(std::string(e.what()));
  }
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
  // A save that was killed part way left its temporary file behind, named for its process; once
  // that process has ended, no save is writing it. What cannot be removed now is tried again at
  // the next save.
  (void)remove_stale_temporaries(path);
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
