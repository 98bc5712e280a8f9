// Turning a drop string into paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// Splits text into words by shell-like rules: space, tab, CR and LF separate; a backslash outside
/// quotes escapes the next character; single quotes take everything literally; inside double
/// quotes only \" and \\ are escapes. Returns nullopt when the text ends inside quotes or right
/// after an escaping backslash. Nothing else of a shell applies.
std::optional<std::vector<std::string>> split_shell_words(std::string_view text);

/// Trims white space once, then removes one pair of braces, then one pair of matching quotes.
std::string clean_quoted_win_path(std::string_view s);

/// The paths of a drop string: braces read as double quotes, split into words, each cleaned. When
/// the split fails, the whole string is the one item.
std::vector<std::string> parse_drop_list(std::string_view data);

}  // namespace vantrel
