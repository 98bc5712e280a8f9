// Drops: the three fields take their own drops, the rest of the window takes mixed drops and
// sorts them into the fields.
#pragma once

#include <string>
#include <string_view>

#include "input/drop_route.hpp"
#include "platform/opener.hpp"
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

/// Decides the source of drops: the system's own where it has them, without loading anything;
/// else tkdnd, loaded into the interpreter when it can be; else none.
DropSource load_dnd(tk::Interp& interp);

/// The status text shown when drops are not available on a desktop whose drops come from tkdnd:
/// how to install it. (Windows takes its drops from the system, which has nothing to install.)
std::string dnd_install_hint(Desktop desktop);

/// What the drop handlers need of the window.
class DropView {
 public:
  virtual ~DropView() = default;
  /// The field texts as they stand.
  virtual std::string audio_text() = 0;
  virtual std::string video_text() = 0;
  virtual std::string outdir_text() = 0;
  virtual void set_audio(std::string_view text) = 0;
  virtual void set_video(std::string_view text) = 0;
  virtual void set_outdir(std::string_view text) = 0;
  /// Remembers the folder across runs; never reports.
  virtual void save_outdir(std::string_view folder) = 0;
};

/// The handlers of the drop targets, each with the drop string. They report nothing.
void on_drop_audio(DropView& view, std::string_view data);
void on_drop_video(DropView& view, std::string_view data);
void on_drop_dir(DropView& view, std::string_view data);
void on_drop_any(DropView& view, std::string_view data);

/// Hands a drop string to the handler of its target.
void drop(DropView& view, DropKind kind, std::string_view data);

}  // namespace vantrel
