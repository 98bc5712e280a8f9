// Drops: the three fields take their own drops, the rest of the window takes mixed drops and
// sorts them into the fields. Where drops come from is decided once at start; what a drop
// changes is decided here, as a value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/drop_route.hpp"
#include "input/field_changes.hpp"
#include "platform/file_drops.hpp"
#include "platform/opener.hpp"
#include "platform/system_error.hpp"
#include "tk/dnd.hpp"
#include "tk/tk.hpp"

namespace vantrel {

/// Where the window's drops come from.
enum class DropSource {
  /// None: the window works by typing and the pickers, and the status line says how to get drops.
  none,
  /// The system's own file drops (Windows: Explorer's), which need no extension.
  system,
  /// The tkdnd extension, loaded into the interpreter (X11, macOS).
  tkdnd,
};

/// The source of drops, decided once at start (`load_dnd`); read-only afterwards.
extern DropSource DnD_AVAILABLE;

/// Why a tkdnd that the program carries inside itself could not be loaded, decided with
/// `DnD_AVAILABLE`; "" where it loaded or where tkdnd comes from the system (whose absence the
/// install hint answers).
extern std::string DnD_FAILURE;

/// Where tkdnd comes from: the system's (the program built from source), or the one the program
/// carries inside itself.
enum class TkdndOrigin { system, carried };

/// Decides the source of drops: the system's own where it has them, without loading anything;
/// else tkdnd, loaded into the interpreter when it can be; else none (and, for a tkdnd the
/// program carries, `DnD_FAILURE` says why).
DropSource load_dnd(tk::Interp& interp, TkdndOrigin origin = tk::carries_tkdnd()
                                                                 ? TkdndOrigin::carried
                                                                 : TkdndOrigin::system);

/// The status text shown when drops are not available because tkdnd could not be loaded: how to
/// install it. Windows takes its drops from the system and never tkdnd, so there is nothing to
/// install there: its text says that the system gives no file drops.
std::string dnd_install_hint(Desktop desktop);

/// The status text shown when drops cannot be set up although their source is there (tkdnd
/// refused a target or a binding; the system refused the window): "就绪。（拖放不可用：", the
/// reason, "）". The reason is the first line of the component's message, trimmed of white space.
std::string drops_unavailable(std::string_view message);

/// The reason for a refusal that the system reported: its own text for the error, its lines
/// joined by a space, then "错误代码 " and the number (a space between the two where the text
/// ends in a Latin letter or sign). One line, so that `drops_unavailable` keeps the number.
std::string system_refusal(const SystemError& error);

/// The reason for a window that the system would not watch for drops: the system's error as
/// `system_refusal` says it, or, where the system reported none, "窗口不接受文件拖放".
std::string watch_refusal(const DropWatchRefusal& refusal);

/// What a drop changes, from the dropped items in order (`parse_dnd_list` reads them from a drop
/// string) and the fields as they stand.
/// - On the audio or the video field: that field takes the first item, whatever it is.
/// - On the output-folder field: it takes the first item that is a folder, which is remembered;
///   files change nothing.
/// - Anywhere else: folders, audio and video go into the fields of their kind that are empty (no
///   text at all), the first fitting item winning and a folder remembered; then an empty audio
///   field takes the first item and an empty video field the second, whatever they are.
/// Only folders are looked up on the file system; files are told apart by their extension.
FieldChanges drop_on(DropKind target, const std::vector<std::string>& items,
                     const FieldTexts& fields);

}  // namespace vantrel
