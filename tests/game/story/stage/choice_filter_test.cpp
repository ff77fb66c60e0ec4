/*
 * Pins which story choices a player is offered, given the set of flags. A choice is hidden only by
 * a "flag:" condition whose flag is missing or a "!flag:" condition whose flag is set; other texts
 * leave it visible. The list function applies that test to each choice and returns positions in
 * the full list, not the choices themselves.
 */
#include "game/story/stage/choice_filter.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zv {
namespace {

struct ChoiceConditionCase {
  std::optional<std::string> condition;
  bool offered;
  // An absent condition is printed in words and an empty one as a pair of quotes, since both are
  // separate rows of the table.
  friend void PrintTo(const ChoiceConditionCase& c, std::ostream* out) {
    *out << (c.offered ? "offers " : "hides ") << (c.condition ? '"' + *c.condition + '"' : "without a condition");
  }
};

class ChoiceFilterTest : public ::testing::TestWithParam<ChoiceConditionCase> {};

TEST_P(ChoiceFilterTest, OnlyFlagConditionsHideAChoice) {
  const StoryTextSet flags = {"met_empress", "left_town"};
  const StoryChoice choice{.text = "Go", .condition = GetParam().condition};
  EXPECT_EQ(isChoiceVisible(choice, flags), GetParam().offered) << GetParam().condition.value_or("(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, ChoiceFilterTest,
    ::testing::Values(ChoiceConditionCase{std::nullopt, true}, ChoiceConditionCase{"flag:met_empress", true},
                      ChoiceConditionCase{"!flag:met_empress", false}, ChoiceConditionCase{"flag:met_fool", false},
                      ChoiceConditionCase{"!flag:met_fool", true},
                      // The name is the whole rest of the text, blanks included.
                      ChoiceConditionCase{"flag: met_empress", false}, ChoiceConditionCase{"flag:", false},
                      // Forms the story engine weighs itself, and anything unknown, never hide it.
                      ChoiceConditionCase{"var:gold >= 10", true}, ChoiceConditionCase{"!var:gold", true},
                      ChoiceConditionCase{"FLAG:met_fool", true}, ChoiceConditionCase{"", true}),
    zv::test::printedName);

TEST(ChoiceFilter, OfferedChoicesKeepTheirPlacesInTheFullList) {
  const std::vector<StoryChoice> choices = {StoryChoice{.text = "A", .condition = "!flag:met_empress"},
                                            StoryChoice{.text = "B"},
                                            StoryChoice{.text = "C", .condition = "flag:met_empress"}};
  // With the flag set A is hidden, and B and C come back as 1 and 2, not renumbered to 0 and 1. A
  // picked entry can therefore be looked up in the full list.
  EXPECT_EQ(offeredChoiceIndices(choices, {"met_empress"}), (std::vector<std::size_t>{1, 2}));
  // Without flags the negated condition of A holds and that of C fails, so the result turns round
  // to 0 and 1.
  EXPECT_EQ(offeredChoiceIndices(choices, {}), (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(offeredChoiceIndices({}, {}).empty());
}

}  // namespace
}  // namespace zv
