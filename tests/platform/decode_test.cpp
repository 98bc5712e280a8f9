#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "platform/process.hpp"
#include "platform/system.hpp"
#include "support/made_locale.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

TEST(DecodeSystemText, PlainLocalesReadUtf8Strictly) {
  std::setlocale(LC_CTYPE, "C");
  ASSERT_TRUE(locale_encoding_is_unset_or_ascii());
  EXPECT_EQ(decode_system_text("音频 😀"), "音频 😀");
  // `ok ` fills bytes 0 to 2, so the offset is where the cut character begins.
  const auto bad = decode_system_text("ok \xe9\x9f");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().encoding, "UTF-8");
  EXPECT_EQ(bad.error().offset, 3u);
  EXPECT_FALSE(bad.error().unsupported);
}

// A Chinese locale in its legacy encoding, built into a folder of the test's own.
class InGbkLocale : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(locale_.ok()) << locale_.failure(); }
  void TearDown() override { fs::remove_all(dir_); }
  // Declared before `locale_`, which is constructed from it.
  fs::path dir_ = fs::temp_directory_path() / ("vantrel_locale_" + std::to_string(::getpid()));
  testing::GbkLocale locale_{dir_};
};

TEST_F(InGbkLocale, OutputIsReadInTheLocalesEncodingAndRejectedWhereInvalid) {
  EXPECT_FALSE(locale_encoding_is_unset_or_ascii());
  EXPECT_EQ(system_encoding_name(), "GBK");
  EXPECT_EQ(decode_system_text("\xb4\xed\xce\xf3: x"), "错误: x");  // "错误" in GBK
  const auto cut_short = decode_system_text("\xb4\xed\xce");
  ASSERT_FALSE(cut_short);
  EXPECT_EQ(cut_short.error().encoding, "GBK");
  // The first two bytes form a whole character; the third lacks its second half.
  EXPECT_EQ(cut_short.error().offset, 2u);
  const auto invalid = decode_system_text("a\xff");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().offset, 1u);
}

}  // namespace
}  // namespace vantrel
