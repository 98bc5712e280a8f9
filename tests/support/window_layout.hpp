// Checks of the window's layout on any system: every widget has its room and lies inside.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tk/tk.hpp"

namespace vantrel::testing {

/// Every widget inside `parent`, depth first.
inline std::vector<std::string> widgets_in(tk::Interp& interp, const std::string& parent) {
  std::vector<std::string> out;
  const std::string children = interp.check({"winfo", "children", parent});
  const int n = std::stoi(interp.check({"llength", children}));
  for (int i = 0; i < n; ++i) {
    const std::string child = interp.check({"lindex", children, std::to_string(i)});
    out.push_back(child);
    for (const std::string& w : widgets_in(interp, child)) out.push_back(w);
  }
  return out;
}

/// Expects the window to be `width` x `height`, every button and label to have at least the room
/// it asks for (fields may be narrower), and every button, label and field to lie wholly inside
/// the window: the four labels and four buttons of the rows, the merge button, its hint, the
/// status line and the three fields.
inline void expect_whole_window(tk::Interp& interp, int width, int height) {
  const auto number = [&](const std::vector<std::string>& words) {
    return std::stoi(interp.check(words));
  };
  EXPECT_EQ(number({"winfo", "width", "."}), width);
  EXPECT_EQ(number({"winfo", "height", "."}), height);
  const int root_x = number({"winfo", "rootx", "."}), root_y = number({"winfo", "rooty", "."});
  int checked = 0;
  for (const std::string& w : widgets_in(interp, ".")) {
    const std::string kind = interp.check({"winfo", "class", w});
    if (kind != "TButton" && kind != "TLabel" && kind != "TEntry") continue;
    ++checked;
    const int x = number({"winfo", "rootx", w}) - root_x;
    const int y = number({"winfo", "rooty", w}) - root_y;
    const int w_width = number({"winfo", "width", w}), w_height = number({"winfo", "height", w});
    if (kind != "TEntry") {
      EXPECT_GE(w_width, number({"winfo", "reqwidth", w})) << w;
      EXPECT_GE(w_height, number({"winfo", "reqheight", w})) << w;
    }
    EXPECT_GE(x, 0) << w;
    EXPECT_GE(y, 0) << w;
    EXPECT_LE(x + w_width, width) << w << " ends at " << x + w_width;
    EXPECT_LE(y + w_height, height) << w << " ends at " << y + w_height;
  }
  EXPECT_EQ(checked, 13);
}

}  // namespace vantrel::testing
