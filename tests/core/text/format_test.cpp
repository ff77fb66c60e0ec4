/*
 * Checks how real numbers, joined lists and enum words are turned into text, and how words are
 * parsed back into enum values.
 */
#include "core/text/format.h"

#include <gtest/gtest.h>

#include "core/text/enum_table.h"

namespace zv {
namespace {

TEST(FormatReal, AlwaysShowsThatTheNumberIsReal) {
  EXPECT_EQ(formatReal(2.0), "2.0");
  EXPECT_EQ(formatReal(0.1), "0.1");
  EXPECT_EQ(formatReal(-1.5), "-1.5");
  EXPECT_EQ(formatFixed(2.345, 2), "2.35");
  EXPECT_EQ(formatFixed(1.0, 0), "1");
  EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
}

enum class Shape { circle, square };
constexpr auto kShapes = makeEnumTable<Shape, 2>("Shape", {{{Shape::circle, "circle"}, {Shape::square, "square"}}});

TEST(EnumTable, ParsesExactWordsAndFallsBack) {
  EXPECT_EQ(kShapes.parse("square"), Shape::square);
  // Matching is case-sensitive. A miss gives no value from parse, while parseOr turns it into the
  // fallback passed in.
  EXPECT_EQ(kShapes.parse("Square"), std::nullopt);
  EXPECT_EQ(kShapes.parseOr("hexagon", Shape::circle), Shape::circle);
  EXPECT_EQ(kShapes.name(Shape::circle), "circle");
  EXPECT_EQ(kShapes.textForm(Shape::square), "Shape.square");
}

}  // namespace
}  // namespace zv
