// A window of the test's own for the merge action: it holds the three field texts and records, in
// order, what the action did with it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_now.hpp"

namespace vantrel::testing {

class RecordingView final : public MergeView {
 public:
  std::string audio, video, outdir, status = "就绪。";
  bool merge_enabled = true;
  /// What happened, one line an event: "status: …", "button: on|off", "redraw", "info|error box
  /// title: text (status, button)", "cleared".
  std::vector<std::string> events;
  /// Shown boxes with these titles throw, as a box that cannot be shown does.
  std::vector<std::string> failing_boxes;

  std::string audio_text() override { return audio; }
  std::string video_text() override { return video; }
  std::string outdir_text() override { return outdir; }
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
  void show_error(std::string_view title, std::string_view text) override {
    box("error", title, text);
  }
  void clear_inputs() override {
    audio.clear();
    video.clear();
    events.push_back("cleared");
  }

 private:
  void box(const char* icon, std::string_view title, std::string_view text) {
    for (const std::string& t : failing_boxes)
      if (t == title) throw std::runtime_error("the box cannot be shown");
    events.push_back(std::string(icon) + " box " + std::string(title) + ": " + std::string(text) +
                     " (" + status + ", " + (merge_enabled ? "on" : "off") + ")");
  }
};

}  // namespace vantrel::testing
