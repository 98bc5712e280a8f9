// The window's contents: its rows of fields and buttons, the status line, and what the
// subsystems may do with them.
#pragma once

#include <string>
#include <string_view>

#include "app/window_scale.hpp"
#include "input/drop_targets.hpp"
#include "input/pickers.hpp"
#include "merge/merge_now.hpp"
#include "settings/settings.hpp"
#include "tk/tk.hpp"

namespace vantrel {

/// The widget path names and the variable names of the window.
struct Widgets {
  std::string audio_entry = ".content.audio.entry";
  std::string video_entry = ".content.video.entry";
  std::string outdir_entry = ".content.outdir.entry";
  std::string merge_btn = ".content.actions.merge";
  std::string audio_var = "::vantrel::audio_var";
  std::string video_var = "::vantrel::video_var";
  std::string outdir_var = "::vantrel::outdir_var";
  std::string status_var = "::vantrel::status_var";
};

/// The window as the merge action, the pickers and the drop handlers see it.
class Window final : public MergeView, public PickerView, public DropView {
 public:
  /// Builds the rows and the status line into the content frame of `root`'s main window, the
  /// output-folder field starting with `outdir`. Buttons call the Tcl commands
  /// ::vantrel::pick_audio, pick_video, pick_outdir, open_outdir and merge_now.
  Window(tk::Interp& root, Settings& settings, const WindowSizes& sizes, std::string_view outdir);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const Widgets& widgets() const { return widgets_; }
  void set_status(std::string_view text) override { status_.set(text); }

  std::string audio_text() override { return audio_.get(); }
  std::string video_text() override { return video_.get(); }
  std::string outdir_text() override { return outdir_.get(); }
  void set_audio(std::string_view text) override { audio_.set(text); }
  void set_video(std::string_view text) override { video_.set(text); }
  void set_outdir(std::string_view text) override { outdir_.set(text); }
  void save_outdir(std::string_view folder) override { settings_.save_outdir(folder); }
  void set_merge_enabled(bool enabled) override;
  void show_changes() override;
  void show_info(std::string_view title, std::string_view text) override;
  void show_warning(std::string_view title, std::string_view text) override;
  void show_error(std::string_view title, std::string_view text) override;
  void clear_inputs() override;
  std::string open_file(const FileDialog& dialog) override;
  std::string choose_folder(std::string_view title) override;

 private:
  /// The rows of the three fields, each with its label and buttons.
  void build_field_rows(const WindowSizes& sizes);
  /// The row of the merge button, and the status line below it.
  void build_actions_and_status(const WindowSizes& sizes);

  tk::Interp& root_;
  Settings& settings_;
  Widgets widgets_;
  tk::Var audio_, video_, outdir_, status_;
};

}  // namespace vantrel
