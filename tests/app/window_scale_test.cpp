/*
 * Pins down three conversions with tables of inputs and exact expected results: dots per inch to
 * the window's pixel sizes, the toolkit's scaling factor to whole dots per inch, and X resource
 * text to an optional dots-per-inch value. The tests share no state and need no display.
 */
#include "app/window_scale.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(WindowSizes, AreTheStandardOnesAt96DpiAndGrowWithTheScale) {
  struct Case {
    int dpi;
    WindowSizes sizes;
  };
  // Each row fills WindowSizes by position, so reordering its members would silently shift these
  // numbers. Halves round up: at 120, a gap of 10 becomes 12.5, then 13.
  const Case cases[] = {
      {96, {700, 300, 16, 10, 6, 6, 8, 12}},      {120, {875, 375, 20, 13, 8, 8, 10, 15}},  // 125 %
      {144, {1050, 450, 24, 15, 9, 9, 12, 18}},                                             // 150 %
      {192, {1400, 600, 32, 20, 12, 12, 16, 24}},                                           // 200 %
      {288, {2100, 900, 48, 30, 18, 18, 24, 36}},                                           // 300 %
  };
  for (const Case& c : cases) {
    const WindowSizes s = window_sizes(c.dpi);
    EXPECT_EQ(s.width, c.sizes.width) << c.dpi;
    EXPECT_EQ(s.height, c.sizes.height) << c.dpi;
    EXPECT_EQ(s.frame_padding, c.sizes.frame_padding) << c.dpi;
    EXPECT_EQ(s.row_gap, c.sizes.row_gap) << c.dpi;
    EXPECT_EQ(s.actions_gap, c.sizes.actions_gap) << c.dpi;
    EXPECT_EQ(s.status_gap, c.sizes.status_gap) << c.dpi;
    EXPECT_EQ(s.button_gap, c.sizes.button_gap) << c.dpi;
    EXPECT_EQ(s.hint_gap, c.sizes.hint_gap) << c.dpi;
  }
}

TEST(WindowSizes, TheDpiComesFromTheToolkitsScalingInWholeDots) {
  EXPECT_EQ(dpi_from_scaling(96.0 / 72.0), 96);
  EXPECT_EQ(dpi_from_scaling(1.3320222877745), 96);  // an X server that says 95.9
  EXPECT_EQ(dpi_from_scaling(1.3894017094017093), 100);
  // Scaling is dots per point, 72 points to the inch: 1.99803 * 72 is about 143.86, which
  // truncation would turn into 143.
  EXPECT_EQ(dpi_from_scaling(1.9980334316617503), 144);
  EXPECT_EQ(dpi_from_scaling(2.6719263642340563), 192);
}

TEST(XftDpi, IsReadFromTheDesktopsResources) {
  struct Case {
    std::string resources;
    std::optional<double> dpi;
  };
  // The name must match whole and the entire value must be a number, so "192px" gives nothing
  // rather than 192. Zero and 100000 parse but are refused as out of range.
  const Case cases[] = {
      {"Xft.dpi:\t192\n", 192.0},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
      {"Xft.dpi: 120.5", 120.5},
      {"  Xft.dpi  :\t96\r\n", 96.0},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0},  // the later one counts
      {"", std::nullopt},
      {"Xcursor.size:\t24\n", std::nullopt},
      {"XftX.dpi:\t192\n*dpi:\t192\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"Xft.dpi:\t192px\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\t100000\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xft_dpi(c.resources), c.dpi) << c.resources;
}

}  // namespace
}  // namespace vantrel
