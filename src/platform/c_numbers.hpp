// Numbers in the C locale's notation ("1.5", "96.0", "-2e3"), as the toolkit reads and writes
// them, whatever the user's locale says of the decimal separator. Pure functions.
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

/// The value with the fewest digits that read back exactly, and of those the nearest (by
/// std::to_chars where the library has it), written as Tcl writes
/// a double: in plain notation, always with a point, while its decimal exponent lies from -4 to 16
/// ("10.0", "96.0", "1.5", "0.0001", "1.3333333333333333", "10000000000000000.0"), else with an
/// exponent that has a sign and no leading zeros ("1e+17", "2.5e-5", "5e-324"); "-0.0", "Inf",
/// "-Inf" and "NaN" as Tcl writes them.
std::string c_number(double value);

/// `c_number` by a search among the standard streams' roundings, for a library without the
/// floating-point std::to_chars (GCC 10's, which builds the Linux download); the same text.
std::string c_number_by_search(double value);

}  // namespace vantrel
