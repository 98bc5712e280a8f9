// Turning a drop string into paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// Trims white space once, then removes one pair of braces, then one pair of matching quotes.
std::string clean_quoted_win_path(std::string_view s);

/// The paths of a drop string, which lists them in the toolkit's list form, read by Tcl's own
/// list rules: its elements, each cleaned (`clean_quoted_win_path`). When the string is no valid
/// list, the whole string is the one item.
std::vector<std::string> parse_dnd_list(std::string_view data);

}  // namespace vantrel
