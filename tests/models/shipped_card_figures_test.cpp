#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/core/systems/end_of_battle_phase_system.h"
#include "game/orchestration/spell_effect_executor.h"
#include "models/card_cost.h"
#include "support/database_sandbox.h"
#include "support/match_builder.h"
#include "support/shipped_cards.h"

namespace zv {
namespace {

// What a shipped card shows is what the rules do with it: the figure on its face and in its text.
class ShippedCardFigures : public test::MatchTest {
 protected:
  static void SetUpTestSuite() {
    test::DatabaseSandbox sandbox;
    cards = test::loadShippedCatalogue(sandbox);
  }
  static void TearDownTestSuite() { cards.clear(); }
  static CardRef card(std::string_view id) {
    for (const CardRef& each : cards)
      if (each->id == id) return each;
    ADD_FAILURE() << "no shipped card " << id;
    return nullptr;
  }

  static inline std::vector<CardRef> cards;
};

// The Flow an item takes from the hand is its cost and its equip cost together; its face shows that
// sum. Shadow Blade costs 2 and equips for 1, so it reads and asks 3.
TEST_F(ShippedCardFigures, AnItemShowsTheFlowItsPlayTakes) {
  const CardRef blade = card("item_shadow_blade");
  ASSERT_TRUE(blade);
  ASSERT_TRUE(blade->itemConfig.has_value());
  const std::int64_t asked = match.state().getEffectiveCost(*blade, Player::player1) + blade->itemConfig->equipCost;
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(printedCost(*blade), asked);
  for (const CardRef& each : cards) {
    if (!each->isItem()) continue;
    const std::int64_t equip = each->itemConfig ? each->itemConfig->equipCost : 0;
    EXPECT_EQ(printedCost(*each), match.state().getEffectiveCost(*each, Player::player1) + equip) << each->id;
  }
  const CardRef chaplain = card("unit_white_field_chaplain");
  ASSERT_TRUE(chaplain);
  EXPECT_EQ(printedCost(*chaplain), chaplain->cost) << "only items add an equip cost";
}

// Field Chaplain's text promises the most wounded ally within 2 tiles: an ally two tiles away is
// tended, one three tiles away is not.
TEST_F(ShippedCardFigures, FieldChaplainTendsAnAllyWithinTheTwoTilesItsTextNames) {
  const CardRef chaplainCard = card("unit_white_field_chaplain");
  ASSERT_TRUE(chaplainCard);
  ASSERT_NE(chaplainCard->effects.front().description.find("within 2 tiles for 3"), std::string::npos);
  match.unit(Player::player1, {7, 7}, chaplainCard);
  const UnitRef near = match.unit(Player::player1, {9, 5}, test::unitCard("Near").hp(10));
  const UnitRef far = match.unit(Player::player1, {10, 7}, test::unitCard("Far").hp(10));
  near->hp = 5;
  far->hp = 1;
  EndOfBattlePhaseSystem system = EndOfBattlePhaseSystem::forMatch(match->context());
  (void)system.processEndOfBattlePhaseEffects(match->unitList());
  EXPECT_EQ(near->hp, 8) << "two tiles away, healed for 3";
  EXPECT_EQ(far->hp, 1) << "three tiles away, out of reach";
}

// The Tower falls on friend and foe alike: cast, it strikes the caster's own unit as hard as the
// enemy's, spares the castle-like structures and draws its card.
TEST_F(ShippedCardFigures, TheTowerStrikesFriendAndFoeAlike) {
  const CardRef tower = card("major_16_the_tower");
  ASSERT_TRUE(tower);
  const UnitRef own = match.unit(Player::player1, {10, 7}, test::unitCard("Knight"));
  const UnitRef foe = match.unit(Player::player2, {4, 7}, test::unitCard("Raider"));
  const UnitRef keep = match.unit(Player::player2, {4, 9}, test::unitCard("Keep").structure());
  match.player(Player::player1).deck = {test::unitCard("Drawn")};
  VirtualScheduler scheduler;
  SpellEffectExecutor executor{match.state(), scheduler, nullptr, nullptr, nullptr, nullptr};

  executor.startSpellEffects(CardActivation(tower, Player::player1, CardActivationType::spell, {}));
  scheduler.runUntilIdle();

  EXPECT_EQ(own->hp, 7) << "friend";
  EXPECT_EQ(foe->hp, 7) << "foe";
  EXPECT_EQ(keep->hp, 10) << "a structure is spared";
  EXPECT_EQ(match.player(Player::player1).hand.size(), 1u);
}

}  // namespace
}  // namespace zv
