// Text helpers on UTF-8 strings. Pure functions: no locale, no OS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

/// Returns the offset of the first byte that does not belong to a well-formed UTF-8 sequence, or
/// nullopt when the whole text is valid (overlong forms, surrogates and values above U+10FFFF are
/// invalid).
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

/// The text with every byte sequence that is not well-formed UTF-8 replaced by U+FFFD; a
/// surrogate written in UTF-8's three-byte form (as Tcl writes one that stands alone) counts as one
/// sequence. Valid text is returned as it is.
std::string valid_utf8(std::string text);

/// Removes every character of the program's white-space set (29 characters, see text.cpp) from
/// both ends. Expects valid UTF-8.
std::string trim_white_space(std::string_view text);

/// The part of `text` that `trim_white_space` keeps, without copying.
std::string_view trim_white_space_view(std::string_view text);

/// Shrinks `text` to `part`, a view into `text` itself, in place (no copy of what may be
/// megabytes).
void keep_only(std::string& text, std::string_view part);

/// `text` with its ASCII capitals made small letters; every other byte as it is.
std::string ascii_lower(std::string_view text);

/// Removes spaces and double quotes, in any mix, from both ends. Other white space stays.
std::string trim_field(std::string_view text);

/// Turns CRLF and lone CR into LF, reusing the text's own storage.
std::string normalise_line_endings(std::string text);

/// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

/// Converts UTF-8 to UTF-16. Invalid bytes become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

/// Converts UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

/// The bytes that `text` stands for when each of its characters stands for one byte (all at most
/// U+00FF, as text read as Latin-1 is) and at least one is above U+007F; otherwise nullopt.
std::optional<std::string> latin1_bytes(std::string_view text);

}  // namespace vantrel
