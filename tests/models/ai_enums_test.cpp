/*
 * Checks how the words in a card's AI tags become enums. The role, movement and timing parsers
 * want the exact value name and fall back to a fixed value, while target words go through a more
 * forgiving reader. AITags keeps the words as read and turns them into enums when asked, so bad
 * words show up as fallbacks and not as errors.
 */
#include "models/ai_enums.h"

#include <gtest/gtest.h>

#include <string>

#include "models/card_model.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::readRecord;

// Nothing is trimmed or lowered before the comparison, so a leading space or a capital is enough
// to land on the fallback. Each enum has its own: attacker, aggressive and any.
TEST(AIEnums, ParsersMatchValueNamesExactlyAndFallBack) {
  EXPECT_EQ(AIRoleExtension::fromString("support"), AIRole::support);
  EXPECT_EQ(AIRoleExtension::fromString("consumable"), AIRole::consumable);
  EXPECT_EQ(AIRoleExtension::fromString("Support"), AIRole::attacker);
  EXPECT_EQ(AIRoleExtension::fromString(" support"), AIRole::attacker);
  EXPECT_EQ(AIRoleExtension::fromString("AIRole.support"), AIRole::attacker) << "the text form is not a value name";

  EXPECT_EQ(AIMovementStyleExtension::fromString("flanking"), AIMovementStyle::flanking);
  EXPECT_EQ(AIMovementStyleExtension::fromString("teleport"), AIMovementStyle::aggressive);

  EXPECT_EQ(AICastTimingExtension::fromString("midgame"), AICastTiming::midgame);
  EXPECT_EQ(AICastTimingExtension::fromString("Midgame"), AICastTiming::any);
  EXPECT_EQ(AICastTimingExtension::fromString(""), AICastTiming::any);
}

// The computer opponent ranks roles by their declaration order, so the order is part of the data.
TEST(AIEnums, RolesKeepTheirRankingOrder) {
  // The comparison uses the underlying values, so moving an enumerator in the declaration changes
  // how roles rank.
  EXPECT_LT(AIRole::attacker, AIRole::defender);
  EXPECT_LT(AIRole::finisher, AIRole::utility);
  EXPECT_LT(AIRole::equipment, AIRole::consumable);
  EXPECT_EQ(kAIRoleTable.textForm(AIRole::support), "AIRole.support");
  EXPECT_EQ(kAITargetPreferenceTable.textForm(AITargetPreference::allyChampion), "AITargetPreference.allyChampion");
}

// The word is lowered first, so "KING" matches "king". This is also why "allyUnit" fails: it
// becomes "allyunit", which lacks the underscore of "ally_unit". The king words are aliases for
// the champion ones.
TEST(AIEnums, TargetPreferenceWordsAreReadInLowerCase) {
  struct Case {
    const char* word;
    AITargetPreference expected;
  };
  for (const Case& c : {Case{"champion", AITargetPreference::champion}, Case{"KING", AITargetPreference::champion},
                        Case{"Castle", AITargetPreference::castle}, Case{"unit", AITargetPreference::unit},
                        Case{"building", AITargetPreference::building}, Case{"ally_unit", AITargetPreference::allyUnit},
                        Case{"ally_champion", AITargetPreference::allyChampion},
                        Case{"ally_king", AITargetPreference::allyChampion}, Case{"allyUnit", AITargetPreference::any},
                        Case{"dragon", AITargetPreference::any}, Case{"", AITargetPreference::any}})
    EXPECT_EQ(targetPreferenceFromWord(c.word), c.expected) << c.word;
}

TEST(AITags, EmptyTagsReadUnsetAndParseToTheFallbacks) {
  const auto tags = readRecord<AITags>("{}");
  EXPECT_EQ(tags, AITags{});
  EXPECT_EQ(tags.roleEnum(), AIRole::attacker);
  EXPECT_EQ(tags.movementEnum(), AIMovementStyle::aggressive);
  EXPECT_EQ(tags.castTimingEnum(), AICastTiming::any);
  // Missing targets give an empty list, not a list holding any, so callers must handle having no
  // preference at all.
  EXPECT_TRUE(tags.targetPreferenceEnums().empty());
}

TEST(AITags, WordsParseToTheirEnums) {
  const auto tags = readRecord<AITags>(
      R"({"role":"finisher","movement":"stationary","cast_timing":"Late","target_preference":["KING","ally_king"]})");
  EXPECT_EQ(tags.roleEnum(), AIRole::finisher);
  EXPECT_EQ(tags.movementEnum(), AIMovementStyle::stationary);
  EXPECT_EQ(tags.castTimingEnum(), AICastTiming::any) << "a capitalised word is not a value name";
  // Each word is converted on its own and the order is kept, so "KING" and "ally_king" become
  // champion and allyChampion in that order.
  EXPECT_EQ(tags.targetPreferenceEnums(),
            (std::vector<AITargetPreference>{AITargetPreference::champion, AITargetPreference::allyChampion}));
}

}  // namespace
}  // namespace zv
