#include "platform/c_numbers.hpp"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace vantrel {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the number the text starts with, by the notation alone; 0 for none.
std::size_t number_length(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  std::size_t digits = 0;
  while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when digits follow it.
  std::size_t exponent = at;
  if (exponent < text.size() && (text[exponent] == 'e' || text[exponent] == 'E')) {
    ++exponent;
    if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
    if (exponent < text.size() && is_digit(text[exponent])) {
      while (exponent < text.size() && is_digit(text[exponent])) ++exponent;
      at = exponent;
    }
  }
  return at;
}

}  // namespace

std::optional<CNumber> read_c_number(std::string_view text) {
  const std::size_t length = number_length(text);
  if (length == 0) return std::nullopt;
  // The standard streams read in the classic ("C") locale's notation, whatever the global one.
  std::istringstream in{std::string(text.substr(0, length))};
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail() || !std::isfinite(value)) return std::nullopt;
  return CNumber{value, length};
}

std::string c_number(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(std::numeric_limits<double>::max_digits10);
  out << value;
  // The fewest digits that read back as the same value.
  for (int digits = 1; digits < std::numeric_limits<double>::max_digits10; ++digits) {
    std::ostringstream shorter;
    shorter.imbue(std::locale::classic());
    shorter.precision(digits);
    shorter << value;
    const std::optional<CNumber> back = read_c_number(shorter.str());
    if (back && back->value == value) return shorter.str();
  }
  return out.str();
}

}  // namespace vantrel
