/*
 * Checks how the controller hands item cards to units during a turn: which unit scores best, what
 * equipping costs, how many items go out and how long that takes. Each test builds its own
 * controller, since the personality's aggression sets the chance that an item is played at all;
 * the tests about targets, cost and the limit use 2.0 to take that draw out of play. After the
 * turn they read the log, the units' equipped items and the hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/controller/ai_controller.h"
#include "support/ai_controller_match.h"

namespace zv {
namespace {

using test::itemCard;
using test::unitCard;

// The lambda refers to role and moves it out, so it counts on card() running it at once and a
// single time.
test::CardBuilder itemsWithRole(test::CardBuilder card, std::string role) {
  card.card([&](CardModel& model) { model.aiTags = AITags{.role = std::move(role)}; });
  return card;
}

// A personality of that aggression; above 5/3 every item draw is won.
AIPersonalityRef itemsAggression(double level) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  // At 2.0 the chance is 0.5 + 0.3 × 2 = 1.1, which no draw exceeds.
  personality.strategy.aggressionLevel = level;
  return std::make_shared<const AIPersonality>(std::move(personality));
}

class AIItemTest : public ::testing::Test {
 protected:
  PlayerState& own() { return match.player(Player::player1); }
  std::int64_t playTurn(AIController& controller) { return match.run(controller.processTurn()); }

  test::AIControllerMatch match;
  log::ScopedCapture capture;
};

TEST_F(AIItemTest, AWeaponGoesToTheAttackerNearestTheEnemyByItsScore) {
  const UnitRef grunt = match.unit(Player::player1, {13, 7}, itemsWithRole(unitCard("Grunt").itemSlots(1), "attacker"));
  const UnitRef hero =
      match.unit(Player::player1, {7, 7}, itemsWithRole(unitCard("Hero").hero().itemSlots(1), "attacker"));
  match.unit(Player::player2, {5, 7}, unitCard("Raider"));
  match.seesEverything(Player::player1);
  const CardRef sword = itemCard("Sword", "weapon").cost(1);
  // Spare lies ahead of the sword and is too dear at 20 Flow to be played, so the reported
  // cardIndex of 1 is the sword's place in the hand.
  match.hand(Player::player1, {unitCard("Spare").cost(20), sword});
  AIController controller(Player::player1, match.manager(), AIConfig::controllerDefaults(), itemsAggression(2.0));
  std::vector<GameActionMessage> reported;
  controller.onActionTaken = [&](const GameActionMessage& message) { reported.push_back(message); };

  playTurn(controller);

  // Hero: 15 + 8 (weapon for an attacker) + 1 free slot + 5 (two tiles away); Grunt: 10 + 8 + 1 +
  // 2 (eight tiles away).
  EXPECT_TRUE(capture.contains("[AIController]   -> Target scores: Hero=29.0, Grunt=21.0"));
  EXPECT_TRUE(capture.contains("[AIController]   -> EQUIPPING Sword to Hero"));
  EXPECT_TRUE(capture.contains("[AIController]   -> SUCCESS! Item equipped"));
  EXPECT_EQ(hero->equippedItems.size(), 1u);
  EXPECT_TRUE(grunt->equippedItems.empty());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].action, "equip_item");
  EXPECT_EQ(reported[0].cardIndex, 1);
  EXPECT_EQ(reported[0].unitId, hero->instanceId);
  EXPECT_EQ(reported[0].cardId, sword->id);
  EXPECT_TRUE(capture.contains("[AIController] Item phase complete. Items played: 1"));
}

TEST_F(AIItemTest, AWeaponIgnoresAnEnemyTheSideCannotSee) {
  match.unit(Player::player1, {13, 7}, itemsWithRole(unitCard("Grunt").itemSlots(1), "attacker"));
  // Far outside the side's sight and never seen: it does not pull the weapon's score.
  match.unit(Player::player2, {11, 7}, unitCard("Lurker"));
  // With nothing visible and the Lurker never seen, the score stays 10 + 8 + 1 = 19. An enemy two
  // tiles away would add 5, as it does for Hero in the test before, and make it 24.
  match.state().visiblePositions[Player::player1].clear();
  match.hand(Player::player1, {itemCard("Sword", "weapon").cost(1)});
  AIController controller(Player::player1, match.manager(), AIConfig::controllerDefaults(), itemsAggression(2.0));

  playTurn(controller);

  EXPECT_TRUE(capture.contains("[AIController]   -> Target scores: Grunt=19.0"));
}

// Both guards share role and slot count and there is no enemy, so the 5 points between 25 and 20
// come from the wound.
TEST_F(AIItemTest, ArmorPrefersAWoundedDefender) {
  match.unit(Player::player1, {13, 6}, itemsWithRole(unitCard("Wall Guard").itemSlots(2), "defender"));
  const UnitRef wounded =
      match.unit(Player::player1, {13, 8}, itemsWithRole(unitCard("Bleeding Guard").itemSlots(2), "defender"));
  wounded->hp = 4;
  match.hand(Player::player1, {itemCard("Plate", "armor").cost(1)});
  AIController controller(Player::player1, match.manager(), AIConfig::controllerDefaults(), itemsAggression(2.0));

  playTurn(controller);

  EXPECT_TRUE(capture.contains("[AIController]   -> Target scores: Bleeding Guard=25.0, Wall Guard=20.0"));
  EXPECT_EQ(wounded->equippedItems.size(), 1u);
}

// 2 Flow would pay for the card alone; the equip cost of 1 raises the need to 3, and the refusal
// leaves both the card and the Flow in place.
TEST_F(AIItemTest, TheEquipCostCountsTowardsWhatTheSideMustAfford) {
  match.unit(Player::player1, {13, 7}, unitCard("Grunt").itemSlots(1));
  match.hand(Player::player1, {itemCard("Heavy Axe").cost(2).item([](ItemConfig& item) { item.equipCost = 1; })});
  own().flow = 2;
  AIController controller(Player::player1, match.manager(), AIConfig::controllerDefaults(), itemsAggression(2.0));

  playTurn(controller);

  EXPECT_TRUE(capture.contains("[AIController] Considering Heavy Axe (cost: 2, effective: 2 + equip: 1 = 3)..."));
  EXPECT_TRUE(capture.contains("[AIController]   -> Cannot afford (need 3, have 2)"));
  EXPECT_EQ(own().hand.size(), 1u);
  EXPECT_EQ(own().flow, 2);
}

// Slots, Flow and the draw would all allow three items, so only the limit of two can stop the
// Charm, and it does so before the card is considered. The time adds up to 2 × 700 + 250 = 1650
// ms.
TEST_F(AIItemTest, TwoItemsATurnAtMostEachAfterItsPause) {
  const UnitRef grunt = match.unit(Player::player1, {13, 7}, unitCard("Grunt").itemSlots(3));
  match.hand(Player::player1, {itemCard("Ring").cost(1), itemCard("Amulet").cost(1), itemCard("Charm").cost(1)});
  AIController controller(Player::player1, match.manager(), AIConfig::controllerDefaults(), itemsAggression(2.0));

  // Each equip: the full pause before it and 200 ms between display and resolution; then the
  // turn's closing half pause.
  EXPECT_EQ(playTurn(controller), 2 * (500 + 200) + 250);

  EXPECT_EQ(grunt->equippedItems.size(), 2u);
  EXPECT_EQ(capture.count("  -> SUCCESS! Item equipped"), 2u);
  EXPECT_TRUE(capture.contains("[AIController]   -> Max items per turn reached"));
  EXPECT_FALSE(capture.contains("Considering Charm"));
  EXPECT_TRUE(capture.contains("[AIController] Item phase complete. Items played: 2"));
}

// Items in hand are counted first and free slots looked for second, so the unit without slots ends
// the step in the first turn and the emptied hand in the second.
TEST_F(AIItemTest, WithoutARoomyUnitOrAnItemTheStepEndsAtOnce) {
  match.hand(Player::player1, {itemCard("Ring").cost(1)});
  match.unit(Player::player1, {13, 7}, unitCard("Grunt"));
  AIController controller(Player::player1, match.manager());
  playTurn(controller);
  EXPECT_TRUE(capture.contains("[AIController] Item cards in hand: 1"));
  EXPECT_TRUE(capture.contains("[AIController] No units with empty item slots"));

  own().hand.clear();
  playTurn(controller);
  EXPECT_TRUE(capture.contains("[AIController] No items to play"));
}

TEST_F(AIItemTest, AFinishedMatchPlaysNoItem) {
  match.unit(Player::player1, {13, 7}, unitCard("Grunt").itemSlots(1));
  const UnitRef fallen = match.unit(Player::player2, {1, 7}, unitCard("Their Champion").hero());
  match.player(Player::player2).championUnit = fallen;
  fallen->hp = 0;
  match.hand(Player::player1, {itemCard("Ring").cost(1)});
  // Aggression 2.0 rules out a lost draw, so the Ring stays in hand only because the match is
  // over.
  AIController controller(Player::player1, match.manager(), AIConfig::controllerDefaults(), itemsAggression(2.0));

  playTurn(controller);

  EXPECT_TRUE(capture.contains("[AIController] Game is over - skipping item phase"));
  EXPECT_EQ(own().hand.size(), 1u);
}

// One draw per item against 0.5 + 0.3 × aggression, from the side's own generator of the match.
TEST_F(AIItemTest, EachItemIsPlayedOnItsOwnDrawAgainstTheAggressionsChance) {
  struct Case {
    double aggression;
    // Written out for each aggression: 0.5 + 0.3 × 0 = 0.5 and 0.5 + 0.3 × 1 = 0.8.
    double chance;
  };
  int played = 0;
  int passed = 0;
  for (const Case& entry : {Case{0.0, 0.5}, Case{1.0, 0.8}}) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      test::AIControllerMatch seeded({.seed = seed});
      // A capture for each match, so a line logged under one seed cannot satisfy the check for
      // another.
      log::ScopedCapture lines;
      const UnitRef grunt = seeded.unit(Player::player1, {13, 7}, unitCard("Grunt").itemSlots(1));
      seeded.hand(Player::player1, {itemCard("Ring").cost(1)});
      // Copied before the turn, so the match's generator stays put; the item's draw must be its
      // first in the turn for the two to agree.
      Random predicted = seeded.state().context().generators().ai[Player::player1];
      const double draw = predicted.nextDouble();
      AIController controller(Player::player1, seeded.manager(), AIConfig::controllerDefaults(),
                              itemsAggression(entry.aggression));

      seeded.run(controller.processTurn());

      // A draw equal to the chance counts as played. Both numbers go through formatReal so that
      // the text matches the logged one.
      if (draw > entry.chance) {
        ++passed;
        EXPECT_TRUE(
            lines.contains("  -> Decided not to play (" + formatReal(draw) + " > " + formatReal(entry.chance) + ")"))
            << seed;
        EXPECT_TRUE(grunt->equippedItems.empty());
      } else {
        ++played;
        EXPECT_EQ(grunt->equippedItems.size(), 1u) << seed;
      }
    }
  }
  // The seeds give both outcomes.
  EXPECT_GT(played, 0);
  // Unless both counts are above zero, one of the two branches in the loop has checked nothing.
  EXPECT_GT(passed, 0);
}

}  // namespace
}  // namespace zv
