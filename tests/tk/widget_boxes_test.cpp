// The widget at a point of the screen, found among the program's own widgets by their geometry.
#include "tk/widget_boxes.hpp"

#include <gtest/gtest.h>

namespace tk {
namespace {

// A window at (100, 50), 700 by 300, laid out as the program's: a frame with two rows, each with
// a label and an entry, and a status line; a second child of the row that overlaps the entry and
// lies above it in the stacking order.
WidgetBox window() {
  const auto box = [](std::string path, long x, long y, long w, long h,
                      std::vector<WidgetBox> children = {}) {
    WidgetBox b;
    b.path = std::move(path);
    b.x = x, b.y = y, b.width = w, b.height = h;
    b.children = std::move(children);
    return b;
  };
  return box(".", 100, 50, 700, 300,
             {box(".c", 116, 66, 668, 120,
                  {box(".c.a", 116, 66, 668, 30,
                       {box(".c.a.label", 116, 66, 90, 30), box(".c.a.entry", 206, 66, 500, 30),
                        box(".c.a.over", 600, 66, 40, 30)}),
                   box(".c.status", 116, 140, 668, 20)})});
}

TEST(WidgetAt, IsTheDeepestWidgetThatHoldsThePointTopmostFirst) {
  const WidgetBox w = window();
  const struct {
    long x, y;
    const char* widget;
  } cases[] = {
      {210, 70, ".c.a.entry"},
      {705, 95, ".c.a.entry"},  // its last pixel
      {706, 95, ".c.a"},        // one beyond: the row around it
      {150, 80, ".c.a.label"},
      {610, 80, ".c.a.over"},  // the later sibling lies above the entry
      {300, 150, ".c.status"},
      {300, 120, ".c"},  // between the rows
      {400, 300, "."},   // below every row
      {100, 50, "."},    // the window's first pixel
      {99, 50, ""},      // outside the window
      {800, 100, ""},
      {400, 350, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(widget_at(w, c.x, c.y), c.widget) << c.x << "," << c.y;
}

TEST(WidgetAt, AnEmptyBoxHoldsNoPoint) {
  WidgetBox w = window();
  w.children[0].children[0].children[1].width = 0;
  EXPECT_EQ(widget_at(w, 210, 70), ".c.a");
}

}  // namespace
}  // namespace tk
