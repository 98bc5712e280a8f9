// Tcl's lists, read and written by Tcl's own functions; they need no interpreter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.hpp"

namespace tk {

/// The elements of `text` read as a Tcl list. Fails where Tcl reads it as no list (an unmatched
/// brace or quote, or something other than a separator after a closing one).
vantrel::Expected<std::vector<std::string>, std::string> split_list(std::string_view text);

/// The items as a Tcl list that Tcl reads back as exactly those items.
std::string list_form(const std::vector<std::string>& items);

}  // namespace tk
