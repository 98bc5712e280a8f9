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

// Whether the number's digits before its exponent are all zeros.
bool written_as_zero(std::string_view number) {
  for (const char c : number) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return false;
  }
  return true;
}

// A finite value's decimal digits (no trailing zeros; "0" for zero) and the exponent of the
// first, with `precision` digits after the first, rounded as the standard streams round.
struct Digits {
  std::string digits;
  int exponent = 0;
};

Digits scientific_digits(double magnitude, int precision) {
  // The standard streams write in the classic ("C") locale's notation, whatever the global one.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::scientific, std::ios::floatfield);
  out.precision(precision);
  out << magnitude;
  const std::string text = out.str();  // "d.ddde+XX"
  const std::size_t e = text.find('e');
  Digits d;
  for (std::size_t i = 0; i < e; ++i)
    if (is_digit(text[i])) d.digits += text[i];
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  d.exponent = std::stoi(text.substr(e + 1));
  return d;
}

}  // namespace

std::optional<CNumber> read_c_number(std::string_view text) {
  const std::size_t length = number_length(text);
  if (length == 0) return std::nullopt;
  const std::string_view number = text.substr(0, length);
  // The standard streams read in the classic ("C") locale's notation, whatever the global one.
  std::istringstream in{std::string(number)};
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail() || !std::isfinite(value)) return std::nullopt;
  // The streams read a value too small for any double as zero, without failing.
  if (value == 0 && !written_as_zero(number)) return std::nullopt;
  return CNumber{value, length};
}

std::string c_number(double value) {
  const std::string sign = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude == 0) return sign + "0";
  if (!std::isfinite(value)) return sign + (std::isnan(value) ? "nan" : "inf");
  // The fewest digits that read back as the same value.
  constexpr int most = std::numeric_limits<double>::max_digits10;
  Digits d;
  for (int precision = 0; precision < most; ++precision) {
    d = scientific_digits(magnitude, precision);
    std::string back =
        d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" + std::to_string(d.exponent);
    const std::optional<CNumber> read = read_c_number(back);
    if (read && read->value == magnitude) break;
  }
  const std::string& digits = d.digits;
  const int count = static_cast<int>(digits.size());
  std::string text;
  if (d.exponent >= -4 && d.exponent < most) {
    if (d.exponent < 0) {
      text = "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + digits;
    } else if (count <= d.exponent + 1) {
      text = digits + std::string(static_cast<std::size_t>(d.exponent + 1 - count), '0');
    } else {
      text = digits.substr(0, static_cast<std::size_t>(d.exponent + 1)) + "." +
             digits.substr(static_cast<std::size_t>(d.exponent + 1));
    }
  } else {
    // As C's "%g" writes an exponent: a sign and at least two digits.
    const int e = d.exponent < 0 ? -d.exponent : d.exponent;
    text = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + "e" +
           (d.exponent < 0 ? "-" : "+") + (e < 10 ? "0" : "") + std::to_string(e);
  }
  return sign + text;
}

}  // namespace vantrel
