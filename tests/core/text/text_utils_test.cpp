/*
 * Checks splitting, trimming and ASCII lower-casing, then the helpers that measure and cut UTF-8
 * text in UTF-16 units without breaking a character.
 */
#include "core/text/text_utils.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(TextUtils, SplitKeepsEmptyPiecesAndTrimDropsOuterBlanks) {
  EXPECT_EQ(splitText("a,,b,", ','), (std::vector<std::string_view>{"a", "", "b", ""}));
  EXPECT_EQ(splitText("", ','), (std::vector<std::string_view>{""}));
  EXPECT_EQ(trimWhitespace(" \t x y \r\n"), "x y");
  EXPECT_EQ(trimWhitespace("   "), "");
  // Only ASCII letters change, so the Ä keeps its bytes.
  EXPECT_EQ(toLowerAscii("World_Map_Test Ä"), "world_map_test Ä");
}

TEST(TextUtils, Utf16CountsAndCutsNeverSplitACharacter) {
  const std::string star = "\xF0\x9F\x8C\x9F";  // U+1F31F, two UTF-16 units
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("\xC3\xA9t\xC3\xA9"), 3u);  // été
  EXPECT_EQ(utf16Length("a" + star), 3u);
  EXPECT_EQ(utf16Prefix("abcdef", 4), "abcd");
  EXPECT_EQ(utf16Prefix("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
  EXPECT_EQ(utf16Prefix("a" + star + "b", 3), "a" + star);
  // The star takes units two and three, so a limit of two would cut it in half and the prefix
  // stops after the a.
  EXPECT_EQ(utf16Prefix("a" + star + "b", 2), "a") << "a character that straddles the limit is left out";
  EXPECT_EQ(utf16Prefix("ab", 10), "ab");
  EXPECT_EQ(utf16Length("\xFF\xC3"), 2u) << "stray bytes count one each";
}

}  // namespace
}  // namespace zv
