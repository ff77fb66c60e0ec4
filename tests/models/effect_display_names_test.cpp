/*
 * Checks that the effect words of cards and rules have a readable name to show. The find functions
 * return an empty optional when a key has no entry, and the first two tests use them to catch the
 * gap. The last test covers the other pair of functions, which fall back to words made from the
 * key and so would hide such a gap.
 */
#include "models/effect_display_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/rules/movement_system.h"
#include "game/core/systems/battle_turn_trigger_system.h"
#include "game/core/systems/berserk_system.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

namespace zv {
namespace {

// A display name is words: an entry that copied its key would put an id back on the screen.
void expectWords(std::string_view key, const std::optional<std::string_view>& name) {
  // ASSERT leaves only this helper, so an empty optional is not read below and the caller's loop
  // still goes on to its next key.
  ASSERT_TRUE(name.has_value()) << key << " has no display name";
  EXPECT_FALSE(name->empty()) << key;
  EXPECT_EQ(name->find('_'), std::string_view::npos) << key << " reads " << *name;
}

TEST(EffectDisplayNames, EveryTriggerAndPassiveOfTheShippedCardsHasOne) {
  test::DatabaseSandbox sandbox;
  const std::vector<CardRef> cards = test::loadShippedCatalogue(sandbox);
  // With an empty catalogue the loop would check nothing and the test would pass.
  ASSERT_FALSE(cards.empty());
  for (const CardRef& card : cards) {
    for (const CardEffect& effect : card->effects) {
      SCOPED_TRACE(card->id);
      if (!effect.trigger.empty()) expectWords(effect.trigger, findTriggerDisplayName(effect.trigger));
      // A card's passive keywords become its unit's statuses.
      if (effect.trigger == "passive" && !effect.effect.empty())
        expectWords(effect.effect, findStatusDisplayName(effect.effect));
    }
  }
}

TEST(EffectDisplayNames, EveryStatusTheRulesSetHasOne) {
  // "auto_nova" and "immobilized" are set by the summon and the control effects.
  for (const std::string_view status :
       {std::string_view(kBerserkStatus), std::string_view(kFeralStatus), std::string_view(kHasBeenAttackedStatus),
        std::string_view(kGrassLurkerStatus), std::string_view(kWaterloggedStatus), std::string_view(kStealthedStatus),
        std::string_view(kInvisibleStatus), std::string_view("auto_nova"), std::string_view("immobilized")}) {
    expectWords(status, findStatusDisplayName(status));
  }
}

TEST(EffectDisplayNames, AKeyWithoutAnEntryReadsAsItsCapitalisedWords) {
  struct Case {
    std::string_view key;
    std::string_view expected;
  };
  // Underscores become spaces and each word gets a capital; a lone word is only capitalised, and
  // an empty key stays empty.
  for (const Case& each :
       {Case{"when_new_moon_rises", "When New Moon Rises"}, Case{"glowing", "Glowing"}, Case{"", ""}}) {
    EXPECT_EQ(triggerDisplayName(each.key), each.expected) << each.key;
    EXPECT_EQ(statusDisplayName(each.key), each.expected) << each.key;
  }
}

}  // namespace
}  // namespace zv
