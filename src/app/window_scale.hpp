// The window's sizes on displays of any density. The window is laid out for the standard 96 DPI;
// on a denser display its size, paddings and gaps grow by the display's scale, as its text does,
// so that everything keeps its proportions.
#pragma once

#include <optional>
#include <string_view>

namespace vantrel {

struct WindowSizes {
  int width = 700, height = 300;  // the initial size
  int frame_padding = 16;         // around the content
  int row_gap = 10;               // below each of the three field rows
  int actions_gap = 6;            // below the row of the merge button
  int status_gap = 6;             // above the status line
  int button_gap = 8;             // left of each button beside a field
  int hint_gap = 12;              // left of the output name hint
};

/// The sizes at `dpi` dots per inch: the values at 96 DPI times dpi / 96, rounded to whole pixels.
/// At 96 DPI they are exactly the standard ones.
WindowSizes window_sizes(int dpi);

/// The display's DPI from the toolkit's scaling (pixels per point, 72 points an inch), rounded to
/// whole dots, so that a scaling measured as 1.3320 (95.9 DPI) counts as 96.
int dpi_from_scaling(double pixels_per_point);

/// The DPI that a desktop announces for its text in the X resources ("Xft.dpi: 192", as GNOME
/// and KDE set it), or nullopt when the resources name none or an unusable one.
std::optional<double> xft_dpi(std::string_view resources);

}  // namespace vantrel
