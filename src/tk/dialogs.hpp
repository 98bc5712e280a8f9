// Tk's own dialogs and message boxes, called by name (on X11 they are Tcl procedures).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tk/tk.hpp"

namespace tk {

enum class BoxIcon { info, warning, error };

/// True while one of the boxes or dialogs below is up: they are modal, and what the window does
/// meanwhile (take a drop, say) must wait as a click does.
bool modal_dialog_open(Interp& interp);

/// A modal box over the main window with the one button "ok"; returns once it is dismissed.
/// Throws TclError when it cannot be shown.
void message_box(Interp& interp, BoxIcon icon, std::string_view title, std::string_view text);

/// A file type of an open dialog: its label and its patterns.
using FileType = std::pair<std::string, std::vector<std::string>>;

/// The dialog that opens one existing file, over the main window, with the first of `types`
/// selected through the variable `type_variable`. Returns the chosen path, "" when cancelled.
/// Throws TclError when it cannot be shown.
std::string open_file_dialog(Interp& interp, std::string_view title,
                             const std::vector<FileType>& types, std::string_view type_variable);

/// The dialog that chooses an existing folder, over the main window. Returns the chosen path, ""
/// when cancelled. Throws TclError when it cannot be shown.
std::string choose_directory_dialog(Interp& interp, std::string_view title);

}  // namespace tk
