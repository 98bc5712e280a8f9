// Turning a drop string into paths.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.hpp"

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

/// tkdnd before 2.7 on X11 hands each byte of a dropped name over as one character, as if it
/// were Latin-1. Those bytes are the name as the file system holds it, in the locale's encoding:
/// where `data` is such text and its bytes read in that encoding (`decode`, which fails where
/// they are not valid there), the text they read as; otherwise `data` as it is.
std::string repair_dropped_bytes(
    std::string_view data,
    const std::function<Expected<std::string, DecodeError>(std::string)>& decode);

/// `repair_dropped_bytes` in this system's encoding.
std::string repair_dropped_bytes(std::string_view data);

}  // namespace vantrel
