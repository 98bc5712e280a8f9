/*
 * Starts the command from `opener_command` detached, found along the search path; a failed start
 * is returned with the program's name, `args[0]`.
 */
#include "platform/opener.hpp"
#include "platform/process.hpp"

namespace vantrel {

Expected<void, OpenFailure> open_in_file_manager(std::string_view folder) {
  const std::vector<std::string> args = opener_command(folder, host_desktop);
  const Expected<void, RunFailure> started =
      start_detached({.args = args, .search = SearchPath::yes});
  if (!started) return Unexpected(OpenFailure{args[0], started.error().error});
  return {};
}

}  // namespace vantrel
