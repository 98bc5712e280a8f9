// File drops through the tkdnd extension.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/tk.hpp"

namespace tk {

/// Loads tkdnd into the interpreter and mends the faults of its old X11 versions (see dnd.cpp).
/// Fails with Tcl's message, changing nothing, when it cannot be loaded.
vantrel::Expected<void, std::string> load_tkdnd(Interp& interp);

/// True where the program carries tkdnd inside itself (the one-file Linux program), so that it
/// is never missing, only perhaps refused.
bool carries_tkdnd();

/// True where the loaded tkdnd hands over non-ASCII names with each UTF-8 byte read as a Latin-1
/// character (versions before 2.7 on X11, where the program does not read the data itself), so
/// that the drop data needs repair.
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

/// What the data of a drop are as dropped items: from the type the source handed them over as
/// ("text/uri-list") and their bytes.
using DropDataItems =
    std::function<std::vector<std::string>(std::string_view type, const std::string& bytes)>;

/// Makes the program read each drop's data itself (X11), as long as the command returned lives:
/// asked for with the drop's time stamp, taken only from the answer to that request, within a
/// few seconds or not at all, and turned into items by `items_of`, which tkdnd then hands to the
/// drop's handler as they are. A drop whose data do not come is refused. None where tkdnd reads
/// the data in its own way (Windows, macOS).
std::unique_ptr<Command> read_drop_data_by(Interp& interp, DropDataItems items_of);

/// Makes `widget` no drop target again, as far as it was one; never fails.
void unregister_file_drop_target(Interp& interp, const std::string& widget);

}  // namespace tk
