// File drops through the tkdnd extension.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tk/tk.hpp"

namespace tk {

/// Loads tkdnd into the interpreter and mends the faults of its old X11 versions (see dnd.cpp).
/// Fails with Tcl's message, changing nothing, when it cannot be loaded.
vantrel::Expected<void, std::string> load_tkdnd(Interp& interp);

/// True where the program carries tkdnd inside itself (the one-file Linux program), so that it
/// is never missing, only perhaps refused.
bool carries_tkdnd();

/// True where the loaded tkdnd hands over non-ASCII names with each UTF-8 byte read as a Latin-1
/// character (versions before 2.7 on X11), so that the drop data needs repair.
bool tkdnd_garbles_non_ascii(Interp& interp);

/// Makes `widget` a target for file drops. A drop calls the Tcl command `command` (the program's
/// own constant text) with the drop data as one more word, and reports the action "copy" back to
/// the drag source; enter, position and leave have no handlers. Fails with Tcl's message when
/// tkdnd refuses.
vantrel::Expected<void, std::string> register_file_drop_target(Interp& interp,
                                                               const std::string& widget,
                                                               const std::string& command);

/// Where the program takes a drop at a point of the screen (root coordinates): the path of the
/// registered target that takes it, or "" to refuse it.
using DropTargetAt = std::function<std::string(long x, long y)>;

/// Makes tkdnd take the target of each position of a drag over the window from `target_at`,
/// instead of from the window on top of the screen there (X11), as long as the command returned
/// lives. A position that `target_at` refuses, or whose answer fails, is refused.
std::unique_ptr<Command> find_drop_targets_by(Interp& interp, DropTargetAt target_at);

/// Makes `widget` no drop target again, as far as it was one; never fails.
void unregister_file_drop_target(Interp& interp, const std::string& widget);

}  // namespace tk
