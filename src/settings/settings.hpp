// The settings file: how it is read, its written form, and the remembered output folder.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/expected.hpp"
#include "platform/path_rules.hpp"

namespace vantrel {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view settings_file_name = "vantrel_gui_config.json";

/// The deepest nesting of arrays and objects a settings file may have. Copying, comparing and
/// writing a value recurse once per level, so a deeper file is read as unreadable; every value the
/// program holds comes from `parse_settings` and `with_outdir`, which keep within it.
inline constexpr std::size_t settings_max_depth = 256;

/// Parses the file's bytes as JSON. Returns an empty object when they are not valid JSON in UTF-8
/// without a byte-order mark (a file that is empty or only white space included), or when they
/// nest deeper than `settings_max_depth`.
Json parse_settings(std::string_view bytes);

/// The written form: two-space indentation, members in insertion order, non-ASCII and "/" as
/// themselves, no final line break, and the platform's line ending. Fails for a value that holds
/// a string (or key) that is not valid UTF-8, which has no written form.
Expected<std::string, std::string> settings_text(const Json& value, Os os);

/// The text the output-folder field starts with: a string member "outdir" as it is; "" when the
/// value is missing or empty (null, false, zero, "", [] or {}) or `settings` is not an object;
/// any other value as its JSON text.
std::string initial_outdir(const Json& settings);

/// `settings` (a fresh object when it is not one) with "outdir" set to `folder`, in its old place
/// or added last.
Json with_outdir(const Json& settings, std::string_view folder);

/// Writes `settings` to `path` in the written form, replacing the whole file so that a failed or
/// interrupted write leaves the previous file whole; then removes what killed saves left behind.
Expected<void, std::string> write_settings_file(std::string_view path, const Json& settings, Os os);

/// Reads the settings file at `config_path`: its value, or an empty object when it is absent or
/// cannot be read or parsed.
Json load_settings(std::string_view config_path);

/// The settings of a run: read once from the program folder, rewritten when a folder is chosen.
class Settings {
 public:
  explicit Settings(std::string_view program_folder);
  /// The settings file: the program folder joined with `settings_file_name`.
  const std::string& config_path() const { return config_path_; }
  /// The value as read, or as last recorded.
  const Json& value() const { return value_; }
  /// Remembers `path` as the output folder and rewrites the file. Never reports: a failed write
  /// is silent, and the folder is still kept for this run.
  void save_outdir(std::string_view path);

 private:
  std::string config_path_;
  Json value_;
};

}  // namespace vantrel
