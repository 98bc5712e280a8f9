// A window of the test's own for the merge action, the pickers and the drop handlers: it holds
// the three field texts and records, in order, what the behaviour did with it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/drop_targets.hpp"
#include "input/pickers.hpp"
#include "merge/merge_now.hpp"

namespace vantrel::testing {

class RecordingView final : public MergeView, public PickerView, public DropView {
 public:
  std::string audio, video, outdir, status = "就绪。";
  bool merge_enabled = true;
  /// What happened, one line an event: "status: …", "button: on|off", "redraw", "info|warning|
  /// error box title: text (status, button)", "cleared", "saved: folder", "dialog: title".
  std::vector<std::string> events;
  /// What the next dialogs return, in order ("" is a cancel).
  std::vector<std::string> answers;
  /// Shown boxes with these titles throw, as a box that cannot be shown does.
  std::vector<std::string> failing_boxes;
  /// The dialogs shown.
  std::vector<FileDialog> file_dialogs;

  std::string audio_text() override { return audio; }
  std::string video_text() override { return video; }
  std::string outdir_text() override { return outdir; }
  void set_audio(std::string_view t) override { audio = t; }
  void set_video(std::string_view t) override { video = t; }
  void set_outdir(std::string_view t) override { outdir = t; }
  void save_outdir(std::string_view folder) override {
    events.push_back("saved: " + std::string(folder));
  }
  void set_status(std::string_view t) override {
    status = t;
    events.push_back("status: " + status);
  }
  void set_merge_enabled(bool enabled) override {
    merge_enabled = enabled;
    events.push_back(enabled ? "button: on" : "button: off");
  }
  void show_changes() override { events.push_back("redraw"); }
  void show_info(std::string_view title, std::string_view text) override {
    box("info", title, text);
  }
  void show_warning(std::string_view title, std::string_view text) override {
    box("warning", title, text);
  }
  void show_error(std::string_view title, std::string_view text) override {
    box("error", title, text);
  }
  void clear_inputs() override {
    audio.clear();
    video.clear();
    events.push_back("cleared");
  }
  std::string open_file(const FileDialog& dialog) override {
    file_dialogs.push_back(dialog);
    return answer("dialog: " + dialog.title);
  }
  std::string choose_folder(std::string_view title) override {
    return answer("dialog: " + std::string(title));
  }

 private:
  void box(const char* icon, std::string_view title, std::string_view text) {
    for (const std::string& t : failing_boxes)
      if (t == title) throw std::runtime_error("the box cannot be shown");
    events.push_back(std::string(icon) + " box " + std::string(title) + ": " + std::string(text) +
                     " (" + status + ", " + (merge_enabled ? "on" : "off") + ")");
  }
  std::string answer(std::string event) {
    events.push_back(std::move(event));
    if (answers.empty()) return "";
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

}  // namespace vantrel::testing
