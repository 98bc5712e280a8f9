// The browse buttons and the button that shows the output folder in the file manager.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// One entry of a file dialog's list of filters.
struct FileFilter {
  std::string label;
  std::vector<std::string> patterns;  // "*.aac", ...
};

/// A dialog that opens one existing file; its first filter is selected when it opens.
struct FileDialog {
  std::string title;
  std::vector<FileFilter> filters;
};

/// The dialogs of the audio and the video browse buttons: their media extensions (AUDIO_EXTS and
/// VIDEO_EXTS, in their order: "*.aac *.m4a *.mp3 ..."), then every file.
FileDialog audio_dialog();
FileDialog video_dialog();

/// What the pickers and the folder opener need of the window.
class PickerView {
 public:
  virtual ~PickerView() = default;
  /// Native dialogs over the main window; each returns the chosen path, or "" when cancelled.
  virtual std::string open_file(const FileDialog& dialog) = 0;
  /// A folder that must already exist.
  virtual std::string choose_folder(std::string_view title) = 0;
  virtual void set_audio(std::string_view text) = 0;
  virtual void set_video(std::string_view text) = 0;
  virtual void set_outdir(std::string_view text) = 0;
  virtual std::string outdir_text() = 0;
  /// Remembers the folder across runs; never reports.
  virtual void save_outdir(std::string_view folder) = 0;
  /// Modal boxes over the main window with one button, returning once dismissed.
  virtual void show_warning(std::string_view title, std::string_view text) = 0;
  virtual void show_error(std::string_view title, std::string_view text) = 0;
};

/// The browse buttons: a chosen path goes into its field exactly as the dialog returned it; a
/// chosen folder is remembered too. A cancelled dialog changes nothing.
void pick_audio(PickerView& view);
void pick_video(PickerView& view);
void pick_outdir(PickerView& view);

/// Shows the output folder in the file manager, or says in a box why not. Returns true when an
/// opener was started (to be reaped once it has exited).
bool open_outdir(PickerView& view);

}  // namespace vantrel
