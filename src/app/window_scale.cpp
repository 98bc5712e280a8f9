/*
 * Turns a display's density into the sizes the window is built with. A DPI found by xft_dpi
 * becomes the toolkit's scaling at 72 points an inch, dpi_from_scaling turns a scaling back into
 * whole dots, and window_sizes multiplies the standard layout by it. For example, 192 DPI is a
 * scaling of about 2.667, which reads back as 192 and doubles the 700 pixel width to 1400.
 */
#include "app/window_scale.hpp"

#include <cmath>
#include <string>

#include "platform/c_numbers.hpp"

namespace vantrel {

WindowSizes window_sizes(int dpi) {
  const WindowSizes standard;
  // Halves round away from zero: a gap of 6 at 120 DPI is 7.5 and becomes 8.
  const auto scaled = [dpi](int pixels) {
    return static_cast<int>(std::lround(static_cast<double>(pixels) * dpi / 96.0));
  };
  return {.width = scaled(standard.width),
          .height = scaled(standard.height),
          .frame_padding = scaled(standard.frame_padding),
          .row_gap = scaled(standard.row_gap),
          .actions_gap = scaled(standard.actions_gap),
          .status_gap = scaled(standard.status_gap),
          .button_gap = scaled(standard.button_gap),
          .hint_gap = scaled(standard.hint_gap)};
}

int dpi_from_scaling(double pixels_per_point) {
  return static_cast<int>(std::lround(pixels_per_point * 72.0));
}

namespace {

std::string_view trim_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  // Text of blanks alone has no first character to start from, and substr would throw on npos.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::optional<double> xft_dpi(std::string_view resources) {
  std::optional<double> found;
  // One resource a line, "name:value"; a later line for the same name wins, as in the database.
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    // The last line may lack a newline; npos + 1 wraps to 0, which would read the same line
    // forever.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || trim_blanks(line.substr(0, colon)) != "Xft.dpi")
      continue;
    const std::string_view text = trim_blanks(line.substr(colon + 1));
    // The number must fill the whole value, so "96dpi" is refused. A refused value also drops one
    // found on an earlier line.
    const std::optional<CNumber> number = read_c_number(text);
    // Densities outside what any display has are a mistake in the resources, not a scale.
    if (number && number->length == text.size() && number->value >= 24 && number->value <= 960)
      found = number->value;
    else
      found.reset();
  }
  return found;
}

}  // namespace vantrel
