// The window's controls as the system's screen readers ask for them, where the system asks each
// native window of its own (Windows: MSAA's IAccessible, which UI Automation reads as well), with
// every answer taken from the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

enum class AccessibleKind { editable_text, push_button, static_text };

/// One control as a screen reader meets it. Each function is called on the window's thread,
/// while a screen reader asks; one that throws answers that the control cannot say.
struct AccessibleControl {
  /// The native handle of the control's own window.
  std::uintptr_t window = 0;
  AccessibleKind kind = AccessibleKind::static_text;
  /// Whether a change of its name is announced wherever the focus is (the status line).
  bool live = false;
  std::function<std::string()> name, description;
  /// A field's text, and the text set in its place (as typing it would); unused for the others.
  std::function<std::string()> value;
  std::function<void(const std::string&)> set_value;
  std::function<bool()> enabled;
  /// A button's click, done once the screen reader has its answer.
  std::function<void()> press;
};

/// The controls, answering screen readers while this lives.
class AccessibleObjects {
 public:
  /// Makes each control's window answer screen readers; none where the system has no such
  /// interface, or a window is not there.
  static std::unique_ptr<AccessibleObjects> start(std::vector<AccessibleControl> controls);
  ~AccessibleObjects();
  AccessibleObjects(const AccessibleObjects&) = delete;
  AccessibleObjects& operator=(const AccessibleObjects&) = delete;

  /// Tells screen readers that control `index` changed what it says: a label's name, a field's
  /// text. A live control's change is announced.
  void changed(std::size_t index);

  /// Tells the system that the toolkit's focus is now on control `index`. A toolkit that keeps
  /// the keyboard on its top window (Tk on Windows) moves its focus among the controls by itself;
  /// the system's focus follows it here, as screen readers read it from there.
  void focused(std::size_t index);

  struct State;
  explicit AccessibleObjects(std::unique_ptr<State> state);

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vantrel
