// Numbers in the C locale's notation ("1.5", "96", "-2e3"), as the toolkit reads and writes them,
// whatever the user's locale says of the decimal separator and whatever the compiler's library
// offers (the floating-point std::from_chars and std::to_chars came with GCC 11). Pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct CNumber {
  double value = 0;
  /// How many characters of the text the number took.
  std::size_t length = 0;
};

/// The number the text starts with: an optional minus sign, digits with an optional decimal
/// point, and an optional exponent; none when the text does not start with one (white space, a
/// plus sign, "inf" and "nan" start none) or its value is out of a double's range: too large, or
/// so small that it would read as zero ("1e-400"). A value that only a subnormal double holds
/// ("1e-310") is in range.
std::optional<CNumber> read_c_number(std::string_view text);

/// The value with the fewest digits that read back exactly, in plain notation while its decimal
/// exponent lies from -4 to 16 ("10", "96", "1.5", "0.0001", "1.3333333333333333",
/// "10000000000000000"), else in C's exponent notation ("1e+17", "1e+21", "2.5e-05"): the forms
/// the toolkit writes itself.
std::string c_number(double value);

}  // namespace vantrel
