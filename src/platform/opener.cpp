/*
 * Builds two arguments, opener and folder; only Desktop::macos selects "open", so Desktop::windows
 * also yields "xdg-open".
 */
#include "platform/opener.hpp"

namespace vantrel {

std::vector<std::string> opener_command(std::string_view folder, Desktop desktop) {
  std::string arg(folder);
  if (!arg.empty() && arg[0] == '-') arg = "./" + arg;
  return {desktop == Desktop::macos ? "open" : "xdg-open", arg};
}

}  // namespace vantrel
