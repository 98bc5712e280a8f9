// What start-up takes from the desktop before the window is built: the DPI it announces for text,
// and the widget theme.
#pragma once

#include "tk/tk.hpp"

namespace vantrel {

/// Where the desktop announces a DPI of its own for text (Xft.dpi on X11), makes it the toolkit's
/// scaling, so that the text, the paddings and the window follow one scale. Called at start,
/// before any widget exists.
void use_desktop_dpi(tk::Interp& interp);

/// Switches to the "vista" theme where the toolkit has it, else to "clam", else keeps the default.
/// Failures are ignored.
void choose_theme(tk::Interp& interp);

}  // namespace vantrel
