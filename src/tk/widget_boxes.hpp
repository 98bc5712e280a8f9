// Where the program's own widgets lie on the screen, and which of them is at a point. A drag
// source puts a window of its own under the pointer (the picture of what is dragged), so the
// window on top of the screen there is not the program's: the widget under a drop is found among
// the program's widgets by their geometry alone.
#pragma once

#include <string>
#include <vector>

#include "tk/tk.hpp"

namespace tk {

/// A mapped widget, its place on the screen in root coordinates, and the mapped widgets inside
/// it (other top-level windows left out), lowest in the stacking order first.
struct WidgetBox {
  std::string path;
  long x = 0, y = 0, width = 0, height = 0;
  std::vector<WidgetBox> children;
  bool operator==(const WidgetBox&) const = default;
};

/// The path of the deepest widget in `root` whose box holds the point, the topmost of siblings
/// first; "" where the point lies outside `root`.
std::string widget_at(const WidgetBox& root, long x, long y);

/// The widgets of the top-level window `toplevel` as they stand on the screen. Fails with Tcl's
/// message.
vantrel::Expected<WidgetBox, std::string> read_widget_boxes(Interp& interp,
                                                            const std::string& toplevel);

}  // namespace tk
