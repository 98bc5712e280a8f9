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
  // A failed write is silent; the folder is still kept for this run.
  write_settings_file(config_path, settings, host_os);
}

}  // namespace vantrel
