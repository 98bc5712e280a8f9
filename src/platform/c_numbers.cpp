#include "platform/c_numbers.hpp"

#include <array>
#include <charconv>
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

namespace {

// A finite value's significant digits (no trailing zeros) and the decimal exponent of the first.
struct Digits {
  std::string digits;
  int exponent = 0;
};

// The value's digits rounded to `precision` digits after the first, as the standard streams
// round, in the classic ("C") locale's notation whatever the global one.
Digits scientific_digits(double magnitude, int precision) {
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
  d.exponent = std::stoi(text.substr(e + 1));
  return d;
}

// The digits one unit in their last place up or down, with the exponent they then have.
Digits step(Digits d, int by) {
  std::string& s = d.digits;
  std::size_t i = s.size();
  while (i-- > 0) {
    if (by > 0 && s[i] == '9') {
      s[i] = '0';
    } else if (by < 0 && s[i] == '0') {
      s[i] = '9';
    } else {
      s[i] = static_cast<char>(s[i] + by);
      break;
    }
  }
  if (by > 0 && i == static_cast<std::size_t>(-1)) {  // 99 -> 100
    s.insert(s.begin(), '1');
    s.pop_back();
    ++d.exponent;
  } else if (s.size() > 1 && s.front() == '0') {  // 10 -> 09
    s.erase(s.begin());
    s.push_back('9');
    --d.exponent;
  }
  return d;
}

bool reads_back(const Digits& d, double magnitude) {
  if (d.digits.empty() || d.digits.front() == '0') return false;
  const std::string text =
      d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" + std::to_string(d.exponent);
  const std::optional<CNumber> read = read_c_number(text);
  return read && read->value == magnitude;
}

void trim_zeros(Digits& d) {
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

// The fewest digits that read back exactly, and of those the nearest: at each count, the rounded
// digits, else those one unit in the last place away on the value's side.
Digits shortest_by_search(double magnitude) {
  constexpr int most = std::numeric_limits<double>::max_digits10;
  for (int precision = 0; precision < most - 1; ++precision) {
    Digits d = scientific_digits(magnitude, precision);
    for (const int by : {0, 1, -1}) {
      Digits candidate = by == 0 ? d : step(d, by);
      if (reads_back(candidate, magnitude)) {
        trim_zeros(candidate);
        return candidate;
      }
    }
  }
  Digits d = scientific_digits(magnitude, most - 1);
  trim_zeros(d);
  return d;
}

#if defined(__cpp_lib_to_chars)
// The library's shortest round trip, which depends on no locale.
Digits shortest_by_library(double magnitude) {
  std::array<char, 32> buffer{};
  const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                     magnitude, std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  Digits d;
  for (const char c : text.substr(0, e))
    if (is_digit(c)) d.digits += c;
  const std::string_view power = text.substr(e + 1);
  std::from_chars(power.data() + (power.front() == '+' ? 1 : 0), power.data() + power.size(),
                  d.exponent);
  return d;
}
#endif

// Tcl's forms for a finite value's digits.
std::string written_as_tcl_writes(const std::string& sign, const Digits& d) {
  const std::string& digits = d.digits;
  const int exponent = d.exponent;
  const auto count = static_cast<int>(digits.size());
  std::string out;
  if (exponent < -4 || exponent > 16) {
    // Tcl's exponent: a sign and no leading zeros.
    out = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + "e" +
          (exponent < 0 ? "-" : "+") + std::to_string(exponent < 0 ? -exponent : exponent);
  } else if (exponent < 0) {
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (count <= exponent + 1) {
    // A whole number keeps its point, as Tcl writes a double.
    out = digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0') + ".0";
  } else {
    const auto point = static_cast<std::size_t>(exponent + 1);
    out = digits.substr(0, point) + "." + digits.substr(point);
  }
  return sign + out;
}

// NaN, the infinities and the zeros, as Tcl writes them; none for other values.
std::optional<std::string> special(double value) {
  if (std::isnan(value)) return "NaN";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return sign + "Inf";
  if (value == 0) return sign + "0.0";
  return std::nullopt;
}

}  // namespace

std::string c_number(double value) {
  if (std::optional<std::string> text = special(value)) return *text;
#if defined(__cpp_lib_to_chars)
  return written_as_tcl_writes(std::signbit(value) ? "-" : "",
                               shortest_by_library(std::fabs(value)));
#else
  return c_number_by_search(value);
#endif
}

std::string c_number_by_search(double value) {
  if (std::optional<std::string> text = special(value)) return *text;
  return written_as_tcl_writes(std::signbit(value) ? "-" : "",
                               shortest_by_search(std::fabs(value)));
}

}  // namespace vantrel
