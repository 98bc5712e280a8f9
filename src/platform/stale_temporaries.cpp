// Temporary files that a killed settings writer left behind.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/system.hpp"

namespace vantrel {
namespace fs = std::filesystem;

// Looks beside the target for names that start with its own name plus .tmp-: for conf/a.ini,
// a.ini.tmp-7 matches and b.ini.tmp-7 does not. Failures are not reported; one on the folder ends
// the scan.
void remove_stale_temporaries(std::string_view path, int age_seconds) {
  const fs::path target = to_path(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const auto prefix = target.filename().native() + fs::path(".tmp-").native();
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().native().rfind(prefix, 0) != 0) continue;
    std::error_code file_ec;
    // symlink_status does not follow links, so a link with a matching name is left alone.
    if (!fs::is_regular_file(fs::symlink_status(it->path(), file_ec))) continue;
    const auto written = fs::last_write_time(it->path(), file_ec);
    // A younger file may still belong to a running writer, so it stays.
    if (!file_ec && now - written > std::chrono::seconds(age_seconds))
      fs::remove(it->path(), file_ec);
  }
}

}  // namespace vantrel
