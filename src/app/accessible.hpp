// The window as a screen reader meets it: each control's role, name and description, in the
// order Tab goes through them. Pure; the desktop's accessibility layers present it.
#pragma once

#include <string>
#include <vector>

#include "app/window.hpp"

namespace vantrel {

enum class AccessibleRole { entry, push_button, label };

struct Accessible {
  /// The widget's path.
  std::string widget;
  AccessibleRole role;
  std::string name;
  /// What the name alone leaves unsaid ("" when nothing): the field a "浏览..." button serves.
  std::string description;
  /// The variable that holds the text of an entry or a label ("" when its text is fixed).
  std::string variable;
  /// Whether a change of its text is told at once (the status line, where outcomes are said).
  bool live = false;
};

/// The window's controls: the three fields, each followed by its buttons, the merge button,
/// the output name's hint and the status line.
std::vector<Accessible> window_accessibles(const Widgets& w);

}  // namespace vantrel
