#include "platform/opener.hpp"
#include "platform/process.hpp"

namespace vantrel {

OpenResult open_in_file_manager(std::string_view folder) {
  const std::vector<std::string> args = opener_command(folder, host_desktop);
  const DetachResult started = start_detached({.args = args, .search = SearchPath::yes});
  return {.opened = started.started(), .program = args[0], .error = started.error};
}

}  // namespace vantrel
