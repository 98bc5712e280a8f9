// Numbers in the toolkit's notation, read and written the same way in any locale.
#include "platform/c_numbers.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "support/scratch.hpp"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace vantrel {
namespace {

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
  };
  for (const auto& c : cases) {
    const std::optional<CNumber> n = read_c_number(c.text);
    ASSERT_EQ(n.has_value(), c.value.has_value()) << c.text;
    if (!n) continue;
    EXPECT_EQ(n->value, *c.value) << c.text;
    EXPECT_EQ(n->length, c.length) << c.text;
  }
}

TEST(CNumbers, AreWrittenWithTheFewestDigitsThatReadBackExactly) {
  EXPECT_EQ(c_number(2), "2");
  EXPECT_EQ(c_number(1.5), "1.5");
  EXPECT_EQ(c_number(96.0 / 72.0), "1.3333333333333333");
  EXPECT_EQ(c_number(-0.25), "-0.25");
  for (const double v : {0.1, 1.0 / 3.0, 123456.789, 2.0 / 72.0}) {
    const std::optional<CNumber> back = read_c_number(c_number(v));
    ASSERT_TRUE(back) << c_number(v);
    EXPECT_EQ(back->value, v) << c_number(v);
  }
}

#ifndef _WIN32
// A locale whose decimal separator is a comma changes neither way (German, made for the test
// where the system lacks it; the C runtime under Wine has no such locale).
TEST(CNumbers, DoNotFollowTheLocalesDecimalSeparator) {
  const std::string old = std::setlocale(LC_ALL, nullptr);
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  const testing::ScratchDir locales;
  if (!set) {
    std::string made = (locales.path() / "de_DE.UTF-8").string();
    char* argv[] = {const_cast<char*>("localedef"),
                    const_cast<char*>("-i"),
                    const_cast<char*>("de_DE"),
                    const_cast<char*>("-f"),
                    const_cast<char*>("UTF-8"),
                    made.data(),
                    nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "localedef failed";
    const testing::ScopedEnv path("LOCPATH", locales.path().string());
    set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  }
  ASSERT_NE(set, nullptr) << "no locale with a decimal comma";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  try {
    std::locale::global(std::locale(set));
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(c_number(1.5), "1.5");
  const std::optional<CNumber> n = read_c_number("1.5");
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, old.c_str());
  ASSERT_TRUE(n);
  EXPECT_EQ(n->value, 1.5);
}
#endif

}  // namespace
}  // namespace vantrel
