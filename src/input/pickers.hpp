// The browse buttons and the button that shows the output folder in the file manager: what the
// dialogs ask, and what their answers change, as values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/field_changes.hpp"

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

/// The title of the folder dialog, which chooses a folder that must already exist.
inline constexpr std::string_view outdir_dialog_title = "选择输出目录";

/// Which browse button a path was chosen with.
enum class Picker { audio, video, outdir };

/// What the path a dialog returned changes: it goes into its field exactly as it is, and a chosen
/// folder is remembered too. A cancelled dialog ("") changes nothing.
FieldChanges chosen(Picker picker, const std::string& path);

/// A message box to show: a warning or an error, with its title and text.
struct Notice {
  enum class Kind { warning, error } kind;
  std::string title, text;
  bool operator==(const Notice&) const = default;
};

/// Shows the folder that the output-folder field names (`outdir_text`, trimmed) in the file
/// manager. Returns the box that says why it could not, or nothing when an opener was started
/// (to be reaped once it has exited).
std::optional<Notice> open_outdir(std::string_view outdir_text);

}  // namespace vantrel
