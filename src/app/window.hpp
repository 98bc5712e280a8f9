// The window's contents: its rows of fields and buttons, the status line, and what the program
// does with them.
#pragma once

#include <string>
#include <string_view>

#include "app/window_scale.hpp"
#include "input/field_changes.hpp"
#include "input/pickers.hpp"
#include "merge/merge_now.hpp"
#include "tk/tk.hpp"

namespace vantrel {

/// The texts the window shows, fixed; the ones that name its fields and buttons are their names
/// to a screen reader too.
namespace window_texts {
inline constexpr std::string_view title = "Vantrel - 音视频合并";
inline constexpr std::string_view audio_label = "音频文件：", video_label = "视频文件：",
                                  outdir_label = "输出目录：", browse = "浏览...",
                                  open_outdir = "打开目录", merge = "开始合并",
                                  name_hint = " 输出文件名 = yyyyMMdd_HHmmss.mp4";
}  // namespace window_texts

/// The names by which Tcl knows the window: its widgets' paths, the variables behind its fields
/// and status line, and the commands its buttons and drops call. Written here once; the program
/// and the tests that drive its window take them from here.
struct Widgets {
  std::string content = ".content";
  std::string audio_row = ".content.audio", video_row = ".content.video",
              outdir_row = ".content.outdir", actions_row = ".content.actions";
  std::string audio_label = ".content.audio.label", video_label = ".content.video.label",
              outdir_label = ".content.outdir.label";
  std::string audio_entry = ".content.audio.entry";
  std::string video_entry = ".content.video.entry";
  std::string outdir_entry = ".content.outdir.entry";
  std::string audio_browse = ".content.audio.browse", video_browse = ".content.video.browse",
              outdir_browse = ".content.outdir.browse", outdir_open = ".content.outdir.open";
  std::string merge_btn = ".content.actions.merge";
  std::string name_hint = ".content.actions.hint";
  std::string status_label = ".content.status";
  std::string audio_var = "::vantrel::audio_var";
  std::string video_var = "::vantrel::video_var";
  std::string outdir_var = "::vantrel::outdir_var";
  std::string status_var = "::vantrel::status_var";
  /// The filter the file dialog has selected.
  std::string file_type_var = "::vantrel::file_type";
  /// The namespace of the variables and the commands, which must exist before them.
  std::string tcl_namespace = "::vantrel";
  /// The commands of the buttons, each calling the App method of its name.
  std::string pick_audio_command = "::vantrel::pick_audio",
              pick_video_command = "::vantrel::pick_video",
              pick_outdir_command = "::vantrel::pick_outdir",
              open_outdir_command = "::vantrel::open_outdir",
              merge_now_command = "::vantrel::merge_now";
  /// Called by tkdnd with a drop target and the drop string.
  std::string drop_command = "::vantrel::drop";
  /// Collects the folder openers that have exited.
  std::string reap_command = "::vantrel::reap_children";
};

/// The window as the program uses it: the merge action's view of it, its fields, and its boxes
/// and dialogs.
class Window final : public MergeView {
 public:
  /// Builds the content frame of `root`'s main window with its rows and the status line, the
  /// output-folder field starting with `outdir`. The buttons call the commands `Widgets` names,
  /// in the namespace made here.
  Window(tk::Interp& root, const WindowSizes& sizes, std::string_view outdir);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const Widgets& widgets() const { return widgets_; }
  FieldTexts fields() const { return {audio_.get(), video_.get(), outdir_.get()}; }
  /// Gives the fields their new texts; those without one keep theirs.
  void set_fields(const FieldChanges& changes);

  // The merge action's view.
  std::string audio_text() override { return audio_.get(); }
  std::string video_text() override { return video_.get(); }
  std::string outdir_text() override { return outdir_.get(); }
  void set_status(std::string_view text) override { status_.set(text); }
  void set_merge_enabled(bool enabled) override;
  void show_changes() override;
  void show_info(std::string_view title, std::string_view text) override;
  void show_error(std::string_view title, std::string_view text) override;
  void clear_inputs() override;

  /// A modal box over the main window with one button, returning once dismissed.
  void show(const Notice& notice);
  /// Native dialogs over the main window; each returns the chosen path, or "" when cancelled.
  std::string open_file(const FileDialog& dialog);
  /// A folder that must already exist.
  std::string choose_folder(std::string_view title);

 private:
  /// The rows of the three fields, each with its label and buttons.
  void build_field_rows(const WindowSizes& sizes);
  /// The row of the merge button, and the status line below it.
  void build_actions_and_status(const WindowSizes& sizes);

  tk::Interp& root_;
  Widgets widgets_;
  tk::Var audio_, video_, outdir_, status_;
};

}  // namespace vantrel
