#include "platform/opener.hpp"

namespace vantrel {

DetachResult open_in_file_manager(std::string_view folder) {
  const std::vector<std::string> args = opener_command(folder, host_desktop);
  DetachResult result = start_detached({.args = args, .search = SearchPath::yes});
  if (!result.started) result.error = "无法启动 " + args[0] + "：" + result.error;
  return result;
}

}  // namespace vantrel
