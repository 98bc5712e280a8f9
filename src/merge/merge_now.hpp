// The merge action: check the fields, run the FFmpeg program with stream copy, report the outcome.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

/// What the merge action needs of the window.
class MergeView {
 public:
  virtual ~MergeView() = default;
  /// The field texts as they stand.
  virtual std::string audio_text() = 0;
  virtual std::string video_text() = 0;
  virtual std::string outdir_text() = 0;
  virtual void set_status(std::string_view text) = 0;
  virtual void set_merge_enabled(bool enabled) = 0;
  /// Redraws what has changed; handles no user input, so no second merge can start.
  virtual void show_changes() = 0;
  /// Modal boxes over the main window with one button, returning once dismissed. They throw when
  /// they cannot be shown.
  virtual void show_info(std::string_view title, std::string_view text) = 0;
  virtual void show_error(std::string_view title, std::string_view text) = 0;
  /// Empties the audio and video fields and gives the audio field the keyboard focus.
  virtual void clear_inputs() = 0;
};

/// The merge button's action on `view`. The tool is looked for along PATH and in
/// `program_folder`; the output file is named by `base_name`, asked once the checks have passed
/// and the tool has been looked for (the local time, `timestamp`). Running the tool and judging
/// the result are guarded: whatever fails there ends in the "错误" box. A failure anywhere else
/// ends the action where it happens and reaches the caller; the button is enabled again first.
void merge_now(MergeView& view, std::string_view program_folder,
               const std::function<std::string()>& base_name);

}  // namespace vantrel
