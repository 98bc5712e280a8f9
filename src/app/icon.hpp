// The program's own icon, drawn in data/vantrel.svg.
#pragma once

#include <span>
#include <vector>

#include "tk/tk.hpp"

namespace vantrel {

/// The icon as PNG images, smallest first (16 to 128 pixels), built into the program.
std::vector<std::span<const unsigned char>> program_icon_pngs();

/// Gives the window, and every window the program opens, the program's icon, so that the panel
/// and the window switcher show it. A failure is ignored: the window keeps the toolkit's icon.
void set_program_icon(tk::Interp& interp);

}  // namespace vantrel
