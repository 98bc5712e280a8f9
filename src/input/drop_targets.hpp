// Drops: the three fields take their own drops, the rest of the window takes mixed drops and
// sorts them into the fields.
#pragma once

#include <string>
#include <string_view>

#include "input/drop_route.hpp"
#include "platform/opener.hpp"
#include "tk/tk.hpp"

namespace vantrel {

/// True when drops can be taken at start; set once, read-only afterwards.
extern bool DnD_AVAILABLE;

/// Whether drops can be taken: the system's own file drops where it has them (Windows), else
/// tkdnd loaded into the interpreter.
bool load_dnd(tk::Interp& interp);

/// The status text shown when drops are not available: how to install the package.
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
