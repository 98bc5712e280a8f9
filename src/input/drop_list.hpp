// Turning a drop string into paths.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// Trims white space once, then removes one pair of braces, then one pair of matching quotes.
std::string clean_quoted_win_path(std::string_view s);

/// The paths of a drop string, which lists them in the toolkit's list form, read by Tcl's own
/// list rules; when the string is no valid list, the whole string is the one item. An item that
/// names an existing file or folder as it stands (`names_something`) is taken as it is; any other
/// is cleaned (`clean_quoted_win_path`).
std::vector<std::string> parse_dnd_list(
    std::string_view data, const std::function<bool(const std::string&)>& names_something);

/// `parse_dnd_list` against this system's file system.
std::vector<std::string> parse_dnd_list(std::string_view data);

}  // namespace vantrel
