/*
 * Builds one command line by quoting each argument separately and joining the results with spaces.
 */
#include "platform/win_cmdline.hpp"

namespace vantrel {

std::string quote_windows_arg(std::string_view arg) {
  const bool enclose = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
  std::string out;
  if (enclose) out += '"';
  // Backslashes are held back until what follows them is known: before a quote, one becomes three.
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Left single, a trailing backslash would escape the closing quote.
  out.append(enclose ? backslashes * 2 : backslashes, '\\');
  if (enclose) out += '"';
  return out;
}

std::string join_windows_command_line(const std::vector<std::string>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += ' ';
    line += quote_windows_arg(args[i]);
  }
  return line;
}

}  // namespace vantrel
