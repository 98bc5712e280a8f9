// The program's one window and all state of a run.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_scale.hpp"
#include "input/drop_route.hpp"
#include "platform/file_drops.hpp"
#include "platform/opener.hpp"
#include "settings/settings.hpp"
#include "tk/tk.hpp"

namespace vantrel {

/// True when the drag-and-drop package loaded at start; set once, read-only afterwards.
extern bool DnD_AVAILABLE;

/// Tries to load the drag-and-drop package into the interpreter.
bool load_dnd(tk::Interp& interp);

/// The status text shown when drops are not available: how to install the package.
std::string dnd_install_hint(Desktop desktop);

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

  /// Splits a drop string into paths.
  static std::vector<std::string> parse_dnd_list(std::string_view data);

  /// Reads the settings file; an empty object when it is absent or unreadable.
  Json load_settings() const;
  /// Remembers `path` as the output folder and rewrites the settings file; never reports.
  void save_outdir(std::string_view path);

  tk::Interp& root;
  std::string program_folder;
  std::string config_path;
  Json settings;
  tk::Var audio_var;
  std::string audio_entry;
  tk::Var video_var;
  std::string video_entry;
  tk::Var outdir_var;
  std::string outdir_entry;
  std::string merge_btn;
  tk::Var status_var;

 private:
  enum class Icon { info, warning, error };
  /// Shows a modal box over the main window and waits until it is dismissed. Throws tk::TclError
  /// when it cannot be shown.
  void show_box(Icon icon, std::string_view title, std::string_view text);
  void set_merge_enabled(bool enabled);
  /// Enables the merge button again when `now` is called or, at the latest, when it goes out of
  /// scope.
  class MergeButtonBack {
   public:
    explicit MergeButtonBack(App& app) : app_(app) {}
    ~MergeButtonBack();
    MergeButtonBack(const MergeButtonBack&) = delete;
    MergeButtonBack& operator=(const MergeButtonBack&) = delete;
    void now();

   private:
    App& app_;
    bool armed_ = true;
  };
  void build_rows();
  void set_up_drops();
  void register_tkdnd_targets();
  /// A drop the system delivered itself: routed to the target under its point.
  void on_system_drop(const FileDrop& d);
  /// Hands a drop string to the handler of its target; reports nothing.
  void drop(DropKind kind, std::string_view data);
  void schedule_reaping();
  void reap_children();
  void add_command(std::string name, void (App::*action)());

  /// The window's sizes at the display's scale.
  WindowSizes sizes_;
  std::vector<std::unique_ptr<tk::Command>> commands_;
  std::vector<DropTarget> drop_targets_;
  std::unique_ptr<FileDropWatch> drop_watch_;
  bool reap_pending_ = false;
};

}  // namespace vantrel
