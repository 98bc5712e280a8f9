/*
 * Checks the text helpers on exact bytes: UTF-8 validation, two kinds of trimming, line endings,
 * UTF-16 conversion and the recovery of bytes misread as Latin-1. The two trims differ on purpose
 * in what they remove, so one cannot stand in for the other. Functions that may have no answer
 * return an empty optional, which the tests tell apart from a result.
 */
#include "platform/text.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Utf8, FindsTheFirstInvalidByte) {
  struct Case {
    std::string bytes;
    std::optional<std::size_t> bad;
  };
  // The offset is where the bad sequence starts, not where decoding gave up: "x" and two bytes of
  // a three-byte character give 1.
  const Case cases[] = {
      {"plain", std::nullopt}, {"音频 😀", std::nullopt},
      {"ab\xff", 2},           {"\xc0\x80", 0},  // overlong NUL
      {"\xed\xa0\x80", 0},                       // surrogate
      {"\xf4\x90\x80\x80", 0},                   // above U+10FFFF
      {"x\xe9\x9f", 1},                          // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(first_invalid_utf8(c.bytes), c.bad) << c.bytes;
}

TEST(WhiteSpace, TrimsExactlyTheProgramsSet) {
  const std::string all =
      "\t\n\v\f\r\x1c\x1d\x1e\x1f \u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
      "\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000";
  EXPECT_EQ(trim_white_space(all + "x y" + all), "x y");
  EXPECT_EQ(trim_white_space(all), "");
  // Zero-width space, Mongolian vowel separator and the byte-order mark are not white space.
  for (const std::string keep : {"\u200b", "\u180e", "\ufeff"})
    EXPECT_EQ(trim_white_space(" " + keep + "x" + keep + " "), keep + "x" + keep);
  EXPECT_EQ(trim_white_space("\u3000错误\u3000"), "错误");
}

TEST(FieldTrim, RemovesSpacesAndDoubleQuotesOnly) {
  // Spaces and quotes are removed in any mixture from both ends, while the space inside the path
  // stays.
  EXPECT_EQ(trim_field(" \" \"C:\\a b\\x.m4a\" \" "), "C:\\a b\\x.m4a");
  // Tabs stay here, unlike in trim_white_space.
  EXPECT_EQ(trim_field("\t/a\t"), "\t/a\t");
  EXPECT_EQ(trim_field("'a'"), "'a'");
  EXPECT_EQ(trim_field("\"\" "), "");
}

TEST(LineEndings, CrLfAndLoneCrBecomeLf) {
  // A CR LF pair counts as one ending, so the final "\n\r\n" gives two line feeds, not three.
  EXPECT_EQ(normalise_line_endings("a\r\nb\rc\n\r\n"), "a\nb\nc\n\n");
}

TEST(Utf16, RoundTripsEveryPlane) {
  const std::string text = "a音😀\U0010FFFF";
  // The characters take 1, 3, 4 and 4 bytes in UTF-8, but 1, 1, 2 and 2 units in UTF-16.
  const std::u16string wide = utf8_to_utf16(text);
  EXPECT_EQ(wide, u"a音😀\U0010FFFF");
  EXPECT_EQ(utf16_to_utf8(wide), text);
  // Half a surrogate pair has no UTF-8 form and becomes the replacement character.
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
}

TEST(Latin1Bytes, AreTheBytesOfTextWhoseCharactersStandForOneByteEach) {
  // "音频.m4a" with each UTF-8 byte taken as one Latin-1 character.
  EXPECT_EQ(latin1_bytes("\u00e9\u009f\u00b3\u00e9\u00a2\u0091.m4a"),
            "\xe9\x9f\xb3\xe9\xa2\x91.m4a");
  // The result need not be valid UTF-8: E9 alone is a cut-off sequence.
  EXPECT_EQ(latin1_bytes("caf\u00e9"), "caf\xe9");
  EXPECT_EQ(latin1_bytes("plain.mp3"), std::nullopt);  // nothing to repair
  EXPECT_EQ(latin1_bytes("音频.m4a"), std::nullopt);   // beyond U+00FF
  EXPECT_EQ(latin1_bytes("a\xff"), std::nullopt);      // not text at all
}

}  // namespace
}  // namespace vantrel
