/*
 * Checks the zodiac sign table: lookups in any letter case, the placeholders for unknown text, and
 * the table as a whole. The last test walks signs() in order and decodes the symbols byte by byte,
 * so it pins both the order of the signs and their exact encoding.
 */
#include "utils/zodiac_utils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zv {
namespace {

TEST(ZodiacUtils, FindsOneRecordForASignInAnyLetterCase) {
  const auto upper = ZodiacUtils::getData("LEO");
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(ZodiacUtils::getData("leo"), upper);
  EXPECT_EQ(ZodiacUtils::getData("Leo"), upper);
  EXPECT_EQ(upper->name, "Leo");
  EXPECT_EQ(upper->symbol, "\u264C");
  EXPECT_EQ(upper->element, ZodiacElement::fire);
  EXPECT_EQ(upper->color, 0xFFFFD700u);
}

// Only letter case is forgiven: a trailing space ("leo ") or a mere prefix ("le") finds nothing.
TEST(ZodiacUtils, GivesNoRecordForTextOutsideTheTable) {
  for (const char* text : {"", "x", "leo ", "ophiuchus", "le"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ZodiacUtils::getData(text).has_value());
  }
}

TEST(ZodiacUtils, ShowsAQuestionMarkInGreyForAnUnknownSign) {
  EXPECT_EQ(ZodiacUtils::getSymbol("x"), "?");
  EXPECT_EQ(ZodiacUtils::getColor("x"), 0xFF9E9E9Eu);
  EXPECT_EQ(ZodiacUtils::getSymbol(""), "?");
  EXPECT_EQ(ZodiacUtils::getSymbol("Pisces"), "\u2653");
  EXPECT_EQ(ZodiacUtils::getColor("SCORPIO"), 0xFF8B0000u);
}

// Each symbol is the sign's own code point, U+2648 for Aries onwards, with nothing after it.
TEST(ZodiacUtils, GivesEverySignItsOwnCodePointThreeElementsEach) {
  std::set<std::string> symbols;
  int fire = 0, earth = 0, air = 0, water = 0;
  char32_t expected = 0x2648;
  for (const auto& sign : ZodiacUtils::signs()) {
    SCOPED_TRACE(std::string(sign.key));
    // U+2648 to U+2653 take three bytes in UTF-8. A longer symbol would carry a trailing code
    // point, and a shorter one would break the decoding below.
    ASSERT_EQ(sign.symbol.size(), 3u);
    const auto b = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(sign.symbol[i])); };
    // Joins 4, 6 and 6 payload bits: the bytes E2 99 88 give 0x2000 + 0x640 + 0x08 = 0x2648, the
    // first expected value.
    EXPECT_EQ(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), expected++);
    EXPECT_EQ(ZodiacUtils::getData(sign.name), sign);
    symbols.insert(std::string(sign.symbol));
    fire += sign.element == ZodiacElement::fire;
    earth += sign.element == ZodiacElement::earth;
    air += sign.element == ZodiacElement::air;
    water += sign.element == ZodiacElement::water;
  }
  EXPECT_EQ(symbols.size(), 12u);
  EXPECT_EQ(fire, 3);
  EXPECT_EQ(earth, 3);
  EXPECT_EQ(air, 3);
  EXPECT_EQ(water, 3);
}

}  // namespace
}  // namespace zv
