/*
 * Checks which story choices are offered under a given set of flags: one table drives
 * isChoiceVisible with single conditions, and a separate test covers offeredChoiceIndices over a
 * whole list.
 */
#include "screens/story/widgets/choice_filter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zv {
namespace {

struct ConditionCase {
  std::optional<std::string> condition;
  bool offered;
};

class ChoiceFilterTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(ChoiceFilterTest, OnlyFlagConditionsHideAChoice) {
  // The flags are the same for the whole table, so a row's result depends on its condition alone:
  // met_empress is set, met_fool is not.
  const StoryTextSet flags = {"met_empress", "left_town"};
  const StoryChoice choice{.text = "Go", .condition = GetParam().condition};
  EXPECT_EQ(isChoiceVisible(choice, flags), GetParam().offered) << GetParam().condition.value_or("(none)");
}

INSTANTIATE_TEST_SUITE_P(Conditions, ChoiceFilterTest,
                         ::testing::Values(ConditionCase{std::nullopt, true}, ConditionCase{"flag:met_empress", true},
                                           ConditionCase{"!flag:met_empress", false},
                                           ConditionCase{"flag:met_fool", false}, ConditionCase{"!flag:met_fool", true},
                                           // The name is the whole rest of the text, blanks included.
                                           ConditionCase{"flag: met_empress", false}, ConditionCase{"flag:", false},
                                           // Forms the story engine weighs itself, and anything unknown, never hide it.
                                           ConditionCase{"var:gold >= 10", true}, ConditionCase{"!var:gold", true},
                                           ConditionCase{"FLAG:met_fool", true}, ConditionCase{"", true}));

TEST(ChoiceFilter, OfferedChoicesKeepTheirPlacesInTheFullList) {
  const std::vector<StoryChoice> choices = {StoryChoice{.text = "A", .condition = "!flag:met_empress"},
                                            StoryChoice{.text = "B"},
                                            StoryChoice{.text = "C", .condition = "flag:met_empress"}};
  // met_empress hides A, whose condition is negated, and leaves B and C at 1 and 2. Without flags
  // C goes instead, and A and B stay at 0 and 1. The result holds places in the full list, not a
  // count from the first visible choice.
  EXPECT_EQ(offeredChoiceIndices(choices, {"met_empress"}), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(offeredChoiceIndices(choices, {}), (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(offeredChoiceIndices({}, {}).empty());
}

}  // namespace
}  // namespace zv
