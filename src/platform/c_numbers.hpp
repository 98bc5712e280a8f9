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
/// plus sign, "inf" and "nan" start none) or its value is out of a double's range.
std::optional<CNumber> read_c_number(std::string_view text);

/// The value with as many digits as it takes to be read back exactly: "2", "1.3333333333333333".
std::string c_number(double value);

}  // namespace vantrel
