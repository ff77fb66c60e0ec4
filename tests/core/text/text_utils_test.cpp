#include "core/text/text_utils.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(TextUtils, SplitKeepsEmptyPiecesAndTrimDropsOuterBlanks) {
  EXPECT_EQ(splitText("a,,b,", ','), (std::vector<std::string_view>{"a", "", "b", ""}));
  EXPECT_EQ(splitText("", ','), (std::vector<std::string_view>{""}));
  EXPECT_EQ(trimWhitespace(" \t x y \r\n"), "x y");
  EXPECT_EQ(trimWhitespace("   "), "");
  EXPECT_EQ(toLowerAscii("World_Map_Test Ä"), "world_map_test Ä");
}

}  // namespace
}  // namespace zv
