// The convention by which Windows programs split their one command line into arguments, as pure
// functions so that it is tested on every machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// Quotes one argument: enclosed in double quotes when it holds a space or a tab or is empty;
/// backslashes doubled only where a double quote (the closing one included) follows them; every
/// double quote inside escaped with a backslash.
std::string quote_windows_arg(std::string_view arg);

/// Joins the quoted arguments with one space between them.
std::string join_windows_command_line(const std::vector<std::string>& args);

}  // namespace vantrel
