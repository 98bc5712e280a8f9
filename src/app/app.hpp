// The program's one window and all state of a run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/screen_readers.hpp"
#include "app/window.hpp"
#include "input/drop_route.hpp"
#include "input/field_changes.hpp"
#include "platform/file_drops.hpp"
#include "settings/settings.hpp"
#include "tk/tk.hpp"

namespace vantrel {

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

  // Drop handlers, called with the dropped items in order: for tkdnd's drops, the drop string
  // read by `parse_dnd_list`; for the system's, the paths it names.
  void on_drop_audio(const std::vector<std::string>& items);
  void on_drop_video(const std::vector<std::string>& items);
  void on_drop_dir(const std::vector<std::string>& items);
  void on_drop_any(const std::vector<std::string>& items);

  /// The window's widget, variable and command names, for what drives it from outside (tests).
  const Widgets& widgets() const { return window_->widgets(); }

 private:
  /// Gives the fields their new texts and remembers a folder: the one place that saves.
  void apply(const FieldChanges& changes);
  /// The handler of the target that took a drop.
  void on_drop(DropKind target, const std::vector<std::string>& items);
  /// Sets up the source of drops `DnD_AVAILABLE` names, and says in the status line whether
  /// drops are on.
  void set_up_drops();
  /// Registers every drop target with tkdnd; fails with tkdnd's message, with none registered,
  /// when it refuses a target or a binding.
  Expected<void, std::string> register_tkdnd_targets();
  /// The widget of the target that takes a drop at the point of the screen (x, y), found among the
  /// window's own widgets by their geometry; "" while a modal box is up, when drops are refused.
  std::string drop_target_at(long x, long y);
  /// A drop the system delivered itself: routed to the target under its point.
  void on_system_drop(const FileDrop& d);
  void schedule_reaping();
  void reap_children();
  void add_command(const std::string& name, void (App::*action)());

  tk::Interp& root_;
  std::string program_folder_;
  Settings settings_;
  std::unique_ptr<Window> window_;
  std::vector<std::unique_ptr<tk::Command>> commands_;
  std::vector<DropTarget> drop_targets_;
  std::unique_ptr<FileDropWatch> drop_watch_;
  /// Last: it reads the window and its commands while it lives.
  std::unique_ptr<ScreenReaders> screen_readers_;
  bool reap_pending_ = false;
};

}  // namespace vantrel
