// The program's one window and all state of a run.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/window.hpp"
#include "input/drop_route.hpp"
#include "platform/file_drops.hpp"
#include "settings/settings.hpp"
#include "tk/tk.hpp"

namespace vantrel {

/// Where the desktop announces a DPI of its own for text (Xft.dpi on X11), makes it the toolkit's
/// scaling, so that the text, the paddings and the window follow one scale. Called at start,
/// before any widget exists.
void use_desktop_dpi(tk::Interp& interp);

/// Switches to the "vista" theme where the toolkit has it, else to "clam", else keeps the default.
/// Failures are ignored.
void choose_theme(tk::Interp& interp);

class App {
 public:
  /// Builds the window's contents into the main window of `root`. `program_folder` is where the
  /// settings file lives and where the FFmpeg program is looked for after PATH.
  App(tk::Interp& root, std::string program_folder);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Actions, called by the buttons.
  void pick_audio();
  void pick_video();
  void pick_outdir();
  void open_outdir();
  void merge_now();

  // Drop handlers, called with the drop string.
  void on_drop_audio(std::string_view data);
  void on_drop_video(std::string_view data);
  void on_drop_dir(std::string_view data);
  void on_drop_any(std::string_view data);

  /// The window's widget and variable names, for what drives it from outside (tests).
  const Widgets& widgets() const { return window_->widgets(); }

 private:
  void set_up_drops();
  /// Registers every drop target with tkdnd; false, with none registered, when it refuses one.
  bool register_tkdnd_targets();
  /// A drop the system delivered itself: routed to the target under its point.
  void on_system_drop(const FileDrop& d);
  void schedule_reaping();
  void reap_children();
  void add_command(std::string name, void (App::*action)());

  tk::Interp& root_;
  std::string program_folder_;
  Settings settings_;
  std::unique_ptr<Window> window_;
  std::vector<std::unique_ptr<tk::Command>> commands_;
  std::vector<DropTarget> drop_targets_;
  std::unique_ptr<FileDropWatch> drop_watch_;
  bool reap_pending_ = false;
};

}  // namespace vantrel
