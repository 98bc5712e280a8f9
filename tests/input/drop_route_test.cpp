#include "input/drop_route.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(DropRoute, TheNearestTargetAtOrAboveTheWidgetTakesTheDrop) {
  const std::vector<DropTarget> targets = {{".content.audio.entry", DropKind::audio},
                                           {".content.video.entry", DropKind::video},
                                           {".content.outdir.entry", DropKind::dir},
                                           {".", DropKind::any}};
  struct Case {
    std::string widget;
    DropKind kind;
  };
  const Case cases[] = {
      {".content.audio.entry", DropKind::audio},
      {".content.outdir.entry", DropKind::dir},
      // Inside a field (as a toolkit may nest its parts), then everything else of the window.
      {".content.video.entry.part", DropKind::video},
      {".content.audio.label", DropKind::any},
      {".content.audio", DropKind::any},
      {".content", DropKind::any},
      {".", DropKind::any},
      // A point on none of the window's widgets, such as on its frame.
      {"", DropKind::any},
      // A name that only begins like a field is not inside it.
      {".content.audio.entry2", DropKind::any},
  };
  for (const Case& c : cases) EXPECT_EQ(route_drop(c.widget, targets), c.kind) << c.widget;
  EXPECT_EQ(route_drop(".x.y", {{".x", DropKind::dir}}), DropKind::dir);
  EXPECT_EQ(route_drop(".x.y", {}), DropKind::any);
}

}  // namespace
}  // namespace vantrel
