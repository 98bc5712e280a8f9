// App's side of the settings file: read once at start, rewritten when a folder is chosen.
#include "app/app.hpp"
#include "platform/system.hpp"

namespace vantrel {

Json App::load_settings() const {
  if (!is_regular_file(config_path)) return Json::object();
  const std::optional<std::string> bytes = read_file(config_path);
  if (!bytes) return Json::object();
  return parse_settings(*bytes);
}

void App::save_outdir(std::string_view path) {
  settings = with_outdir(settings, path);
  try {
    write_file_replacing(config_path, settings_text(settings, host_os));
  } catch (const std::exception&) {
    // A folder that cannot be written in the file's form is still kept for this run.
  }
}

}  // namespace vantrel
