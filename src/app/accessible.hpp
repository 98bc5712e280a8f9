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

/// The controls with names that tell them apart, for a screen reader that reads names alone
/// (Windows'): a name that more than one control has is followed by what its description says,
/// in full-width brackets, without the colon that ends a label ("浏览...（音频文件）").
std::vector<Accessible> distinct_names(std::vector<Accessible> controls);

/// A widget of a box or a file dialog as the toolkit tells it: its path, its class (Tk's, as
/// `winfo class` gives it) and the text it shows.
struct DialogWidget {
  std::string path, widget_class, text;
};

/// What a screen reader meets in a box or a file dialog, from its widgets in the order Tab goes
/// through them: the labels that say something, the buttons by their texts, and the fields, each
/// named by the label before it. Frames, pictures, buttons that show only a picture, lists and
/// the widgets that hold others are left out.
std::vector<Accessible> dialog_accessibles(const std::vector<DialogWidget>& widgets);

/// Whether a box or a dialog with these controls only tells something (its text and its
/// buttons, no field): a message box, which screen readers read out whole as it opens.
bool tells_only(const std::vector<Accessible>& controls);

}  // namespace vantrel
