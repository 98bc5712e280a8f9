// Numbers in the toolkit's notation, read and written the same way in any locale.
#include "platform/c_numbers.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "support/scratch.hpp"
#include "tk/tk.hpp"

#ifndef _WIN32
#include "support/made_locale.hpp"
#endif

namespace vantrel {
namespace {

// Tcl's own script library where the program carries none: the Windows tests name the build's.
#ifdef TCLTK_LIBRARIES
const char* const installed_library = TCLTK_LIBRARIES;
#else
const char* const installed_library = "";
#endif

TEST(CNumbers, AreReadInTheCNotationAndTellHowMuchTheyTook) {
  const struct {
    const char* text;
    std::optional<double> value;
    std::size_t length;
  } cases[] = {
      {"96", 96, 2},
      {"1.3333333333333333", 1.3333333333333333, 18},
      {"144.5 dpi", 144.5, 5},
      {"-2e3", -2000, 4},
      {"1.5e", 1.5, 3},  // an exponent without digits is no part of the number
      {".5", 0.5, 2},
      {"7.", 7, 2},
      {"1,5", 1, 1},  // a decimal comma is no separator here, whatever the locale
      {"", std::nullopt, 0},
      {" 96", std::nullopt, 0},
      {"+96", std::nullopt, 0},
      {".", std::nullopt, 0},
      {"inf", std::nullopt, 0},
      {"nan", std::nullopt, 0},
      {"1e999", std::nullopt, 0},
      {"-1e999", std::nullopt, 0},
      {"1e-400", std::nullopt, 0},  // too small for any double: it would read as zero
      {"2e-324", std::nullopt, 0},
      {"1e-310", 1e-310, 6},  // a subnormal double holds it
      {"0e-400", 0, 6},
      {"-0.000", 0, 6},
  };
  for (const auto& c : cases) {
    const std::optional<CNumber> n = read_c_number(c.text);
    ASSERT_EQ(n.has_value(), c.value.has_value()) << c.text;
    if (!n) continue;
    EXPECT_EQ(n->value, *c.value) << c.text;
    EXPECT_EQ(n->length, c.length) << c.text;
  }
}

TEST(CNumbers, AreWrittenWithTheFewestDigitsThatReadBackExactlyInTclsForms) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {2, "2.0"},
      {96, "96.0"},
      {1e6, "1000000.0"},
      {1.5, "1.5"},
      {-0.25, "-0.25"},
      {96.0 / 72.0, "1.3333333333333333"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {0.00025, "0.00025"},
      {2.5e-5, "2.5e-5"},
      {123456.789, "123456.789"},
      {1e16, "10000000000000000.0"},
      {1.5e16, "15000000000000000.0"},
      {1e17, "1e+17"},
      {1e21, "1e+21"},
      {-1.25e100, "-1.25e+100"},
      {5e-324, "5e-324"},
      // The shortest form that reads back; a longer search by printed precision gave 17 digits.
      {std::ldexp(1.0, -1017), "7.120236347223045e-307"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::infinity(), "Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(c_number(c.value), c.text) << c.text;
  for (const double v : {1.0 / 3.0, 2.0 / 72.0, 0.1 + 0.2, 1e300 / 7, 123456789.125}) {
    const std::optional<CNumber> back = read_c_number(c_number(v));
    ASSERT_TRUE(back) << c_number(v);
    EXPECT_EQ(back->value, v) << c_number(v);
    EXPECT_EQ(back->length, c_number(v).size()) << c_number(v);
  }
}

// Tcl reads each number as the value it was written from, and writes it in the same form: every
// power of two and a spread of other values. Tcl's own digits are not always exact (it writes
// 2^-814 as 9.1534229363747e-246, which reads back, by Tcl too, as another value) nor the fewest,
// so the form is compared (the same whole part or first digit, the same exponent) and the count of
// digits only where Tcl's text reads back exactly.
TEST(CNumbers, AreReadByTclAsTheirValueAndWrittenInTclsForm) {
  auto created =
      tk::Interp::create({.library_folder = installed_library, .app_name = "", .with_tk = false});
  ASSERT_TRUE(created) << created.error();
  tk::Interp& tcl = **created;
  std::vector<std::pair<double, std::string>> values;  // a value, and Tcl's script for it
  for (int power = -1074; power <= 1023; ++power)
    values.emplace_back(std::ldexp(1.0, power), "2.0 ** " + std::to_string(power));
  for (const double v : {0.1, 1.0, 1.3333333333333333, 96.0, 144.0 / 72.0, 1e16, 1e17})
    values.emplace_back(v, c_number(v));
  const auto whole_part = [](const std::string& text) { return text.substr(0, text.find('.')); };
  const auto exponent = [](const std::string& text) {
    return text.find('e') == std::string::npos ? "" : text.substr(text.find('e'));
  };
  for (const auto& [v, script] : values) {
    for (const bool negative : {false, true}) {
      const double value = negative ? -v : v;
      const std::string ours = c_number(value);
      tcl.set_var("x", ours);
      const std::string tcl_value = (negative ? "-(" : "(") + script + ")";
      ASSERT_EQ(tcl.eval("expr {$x == " + tcl_value + "}").value_or("error"), "1") << ours;
      const tk::CallResult theirs = tcl.eval("expr {" + tcl_value + "}");
      ASSERT_TRUE(theirs) << theirs.error();
      if (ours == *theirs) continue;
      EXPECT_EQ(exponent(ours), exponent(*theirs)) << ours << " where Tcl writes " << *theirs;
      const std::string lead = exponent(ours).empty() ? whole_part(ours) : ours.substr(0, 2);
      EXPECT_EQ(theirs->substr(0, lead.size()), lead) << ours << " where Tcl writes " << *theirs;
      // Judged by the library's reading, which rounds correctly everywhere (the C runtime's under
      // Wine does not).
      double back = 0;
      const auto [end, error] =
          std::from_chars(theirs->data(), theirs->data() + theirs->size(), back);
      if (error == std::errc() && back == value) {
        EXPECT_LE(ours.size(), theirs->size()) << ours << " where Tcl writes " << *theirs;
      }
    }
  }
}

#ifndef _WIN32
// Where the library has no floating-point std::to_chars (the compiler of the Linux download), a
// search writes the same text: every power of two, and a spread of other values. (The C runtime
// under Wine reads some numbers a unit in the last place off, which the search relies on.)
TEST(CNumbers, AreWrittenAlikeByTheSearchWhereTheLibraryHasNoConversion) {
  std::vector<double> values;
  for (int power = -1074; power <= 1023; ++power) values.push_back(std::ldexp(1.0, power));
  for (double v = 1e-320; v < 1e300; v *= 7.3) values.push_back(v * 1.0000001);
  for (const double v : {0.1, 0.3, 1.5, 96.0 / 72.0, 1e16, 1e17, 9.999999999999999e22})
    values.push_back(v);
  for (const double v : values) {
    EXPECT_EQ(c_number_by_search(v), c_number(v));
    EXPECT_EQ(c_number_by_search(-v), c_number(-v));
  }
  for (const double v : {0.0, -0.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(c_number_by_search(v), c_number(v));
}
#endif

#ifndef _WIN32
// A locale whose decimal separator is a comma, made for the C library and for the standard
// streams alike, changes neither way. It is German, built for the test whatever the system has
// (the C runtime under Wine has no such locale).
TEST(CNumbers, DoNotFollowTheLocalesDecimalSeparator) {
  const testing::ScratchDir locales;
  double read = 0;
  std::string written;
  {
    const testing::MadeLocale german(locales.path(), "de_DE", "UTF-8");
    ASSERT_TRUE(german.ok()) << german.failure();
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // The streams take the global C++ locale, which is made while the locale's folder is set.
    std::locale::global(std::locale(german.name()));
    std::ostringstream probe;
    probe << 1.5;
    const bool streams_use_comma = probe.str() == "1,5";
    written = c_number(1.5) + " " + c_number(96.0 / 72.0) + " " + c_number(2.5e-5);
    const std::optional<CNumber> n = read_c_number("1.5");
    read = n ? n->value : -1;
    std::locale::global(std::locale::classic());
    ASSERT_TRUE(streams_use_comma) << probe.str();
  }
  EXPECT_EQ(written, "1.5 1.3333333333333333 2.5e-5");
  EXPECT_EQ(read, 1.5);
}
#endif

}  // namespace
}  // namespace vantrel
