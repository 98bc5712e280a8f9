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

/// The paths that a `text/uri-list` names, in its order. The list is read by its lines (CRLF or
/// LF; a line that starts with "#" is a comment), each line one whole item, so that a name's
/// spaces, "#" and other characters that a source left unescaped stay in it. A `file:` URI names
/// a path of this machine when its host is empty, "localhost" or `this_host`; its
/// percent-escapes are decoded and the bytes they give are read as text by `to_text` (names are
/// bytes in the file system's encoding). A line that is an absolute path, as some sources send,
/// is taken as it stands. Every other line (another machine's file, a web address, anything
/// else) is passed over.
std::vector<std::string> paths_of_uri_list(std::string_view list, std::string_view this_host,
                                           const std::function<std::string(std::string)>& to_text);

/// `paths_of_uri_list` on this machine, its names read in this system's encoding (bytes that are
/// not valid there are kept as they are).
std::vector<std::string> paths_of_uri_list(std::string_view list);

}  // namespace vantrel
