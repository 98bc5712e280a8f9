// Turning a drop string into paths, and paths into a drop string.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// Splits text into the elements of a Tcl list, by the toolkit's own list rules (Tcl 8.6):
/// elements are separated by space, tab, LF, VT, FF and CR; an element that begins with "{" runs
/// to its matching "}" and is taken literally; one that begins with a double quote runs to the
/// next unescaped one; in quoted and bare elements backslash sequences are replaced by what they
/// stand for. Returns nullopt where Tcl reports the text as no list: an unmatched brace or quote,
/// or a closing brace or quote followed by something other than a separator.
std::optional<std::vector<std::string>> split_tcl_list(std::string_view text);

/// The items as a Tcl list that `split_tcl_list` (and Tcl) read back as exactly those items: each
/// in braces where that keeps it literal, else with its special characters escaped.
std::string tcl_list_form(const std::vector<std::string>& items);

/// Trims white space once, then removes one pair of braces, then one pair of matching quotes.
std::string clean_quoted_win_path(std::string_view s);

/// The paths of a drop string, which lists them in the toolkit's list form: its elements, each
/// cleaned. When the string is no valid list, the whole string is the one item.
std::vector<std::string> parse_drop_list(std::string_view data);

}  // namespace vantrel
