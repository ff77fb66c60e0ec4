/*
 * Runs an AIController through whole turns of a small match and checks the step that uses
 * activated abilities. The fixture hooks the controller at two points: one hook answers with the
 * fixture's score field, so a test decides how worthwhile an ability looks, and the other collects
 * the reported actions. Tests set up units, hand, sight and Flow first, then run the turn, then
 * read the log, the match state and the reports. The last test leaves both hooks unset.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "core/random/random.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/systems/activated_ability_system.h"
#include "support/ai_controller_match.h"

namespace zv {
namespace {

using test::unitCard;

// With cost left out the ability is free; a cost may be a bare name such as discard_card or an
// object with type and amount.
CardEffect abilitiesEffect(std::string keyword, Json value, Json cost = Json()) {
  CardEffect effect;
  effect.trigger = "activated_ability";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  effect.cost = std::move(cost);
  effect.description = "does its thing";
  return effect;
}

// The cost of 20 is more than the Flow held in these tests, 10 at most, so the card cannot be
// played and is still in hand when a discard is chosen.
CardRef abilitiesPrioritised(std::string name, int priority) {
  return unitCard(std::move(name)).cost(20).card([&](CardModel& card) { card.aiTags = AITags{.priority = priority}; });
}

AIConfig abilitiesConfig() {
  AIConfig config = AIConfig::controllerDefaults();
  config.delayMs = 600;
  return config;
}

// The controller is built from the match's manager, so match must be declared before it. The
// constructor body runs once every member exists, which lets it register imp and set the hooks.
class AIAbilityTest : public ::testing::Test {
 protected:
  AIAbilityTest() {
    // Reads score through this at each call, so a test may change it after construction, as
    // AScoreOfZeroIsNotUsed does.
    controller.activatedAbilityScore = [this](const ActivatedAbility&, const CardEffect&, const UnitOnBoard&) {
      return score;
    };
    controller.onActionTaken = [this](const GameActionMessage& message) { reported.push_back(message); };
    match.manager().registerTokenCards({imp});
  }
  PlayerState& own() { return match.player(Player::player1); }
  UnitRef summoner(Position cell) {
    return match.unit(Player::player1, cell,
                      unitCard("Summoner")
                          .effect(abilitiesEffect("summon_token", Json{{"token_id", "imp"}},
                                                  Json{{"type", "pay_flow"}, {"amount", 2}})));
  }
  void playTurn() { match.run(controller.processTurn()); }

  test::AIControllerMatch match;
  log::ScopedCapture capture;
  // The token brings an ability of its own, which the step that summoned it does not offer.
  CardRef imp = unitCard("Imp").id("imp").effect(abilitiesEffect("draw_cards", 1)).card([](CardModel& card) {
    card.rarity = "token";
  });
  AIController controller{Player::player1, match.manager(), abilitiesConfig()};
  double score = 10.0;
  std::vector<GameActionMessage> reported;
};

// The ability gives 2 Flow for one card. With two cards in hand it is refused even at a score of
// 10; with three, the lowest priority goes, and of the two cards at priority 1 the earlier one.
TEST_F(AIAbilityTest, ADiscardCostNeedsThreeCardsAndGivesUpTheLeastNeededFirstOfEquals) {
  const UnitRef altar = match.unit(Player::player1, {13, 7},
                                   unitCard("Altar").effect(abilitiesEffect("discard_for_flow", 2, "discard_card")));
  match.hand(Player::player1, {abilitiesPrioritised("Keeper", 5), abilitiesPrioritised("Spare", 1)});

  playTurn();
  EXPECT_TRUE(capture.contains("[AIController] Altar has 1 activated abilities"));
  EXPECT_TRUE(capture.contains("[AIController]   Ability 0 (discard_for_flow) score: 10.0"));
  EXPECT_TRUE(capture.contains("[AIController]   -> Would discard, but hand too small (2)"));
  EXPECT_EQ(own().flow, 10);
  EXPECT_TRUE(reported.empty());

  // Taken before the hand changes; hand() adds to the cards already there, so the hand becomes
  // Keeper, Spare, Second Spare.
  const CardRef spare = own().hand[1];
  match.hand(Player::player1, {abilitiesPrioritised("Second Spare", 1)});
  own().flow = 5;
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController]   -> Discarding Spare for cost"));
  EXPECT_TRUE(capture.contains("[AIController]   -> USING activated ability: discard_for_flow"));
  EXPECT_TRUE(capture.contains("[AIController]   -> SUCCESS! Activated ability used"));
  EXPECT_EQ(own().flow, 7);
  EXPECT_EQ(own().hand.size(), 2u);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].action, "activate_ability");
  EXPECT_EQ(reported[0].unitId, altar->instanceId);
  EXPECT_EQ(reported[0].slotIndex, 0);
  EXPECT_EQ(reported[0].cardId, spare->id);
  EXPECT_EQ(reported[0].position, std::nullopt);
}

TEST_F(AIAbilityTest, AScoreOfZeroIsNotUsed) {
  match.unit(Player::player1, {13, 7}, unitCard("Scholar").effect(abilitiesEffect("draw_cards", 1)));
  score = 0.0;
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController]   Ability 0 (draw_cards) score: 0.0"));
  EXPECT_TRUE(capture.contains("[AIController]   -> Not worth using"));
  EXPECT_TRUE(own().hand.empty());
  EXPECT_TRUE(reported.empty());
}

TEST_F(AIAbilityTest, BothAbilitiesOfAUnitAreOfferedInCardOrder) {
  match.unit(Player::player1, {13, 7},
             unitCard("Scholar").effect(abilitiesEffect("draw_cards", 1)).effect(abilitiesEffect("draw_cards", 1)));
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController] Scholar has 2 activated abilities"));
  EXPECT_EQ(capture.count("  -> SUCCESS! Activated ability used"), 2u);
  EXPECT_EQ(own().hand.size(), 2u);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].slotIndex, 0);
  EXPECT_EQ(reported[1].slotIndex, 1);
  EXPECT_TRUE(capture.contains("[AIController] Activated ability phase complete"));
}

// A cost of 20 against 10 Flow. Whether the ability can be used is checked before its worth, so no
// score line may appear.
TEST_F(AIAbilityTest, ARefusedAbilityIsLoggedWithItsReason) {
  match.unit(Player::player1, {13, 7},
             unitCard("Miser").effect(abilitiesEffect("draw_cards", 1, Json{{"type", "pay_flow"}, {"amount", 20}})));
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController]   Ability 0 (draw_cards) cannot be used: "));
  EXPECT_FALSE(capture.contains("score:"));
  EXPECT_TRUE(reported.empty());
}

// Of the cells left, right, up and down of the unit, the nearest a known enemy; the first of equals.
TEST_F(AIAbilityTest, ATokenGoesNearestAKnownEnemyTheFirstCellOnTies) {
  // Rows and columns apart add up: from the raider at (8, 8), left (10, 6) is 2 + 2 = 4 away and
  // down (11, 7) is 3 + 1 = 4, while up and right are each 2.
  const UnitRef unit = summoner({10, 7});
  match.unit(Player::player2, {8, 8}, unitCard("Raider"));
  match.seesEverything(Player::player1);

  playTurn();

  // Up (9, 7) and right (10, 8) are both two from the raider; right comes first.
  EXPECT_TRUE(capture.contains("[AIController] Checking 1 units for activated abilities"));
  EXPECT_TRUE(capture.contains("[AIController]   -> Selected placement: Position(10, 8)"));
  ASSERT_NE(match.state().unitAt({10, 8}), nullptr);
  EXPECT_EQ(match.state().unitAt({10, 8})->card, imp);
  EXPECT_FALSE(capture.contains("Imp has 1 activated abilities"));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].unitId, unit->instanceId);
  EXPECT_EQ(reported[0].position, WirePosition(Position{10, 8}));
  EXPECT_EQ(reported[0].cardId, std::nullopt);
}

TEST_F(AIAbilityTest, WithNoEnemyKnownTheTokenCellIsDrawn) {
  summoner({10, 7});
  // Out of sight and never seen.
  match.unit(Player::player2, {10, 2}, unitCard("Lurker"));
  match.state().visiblePositions[Player::player1].clear();
  // A copy, so drawing from it leaves the match's generator where it was. The prediction holds
  // only while the cell is the first thing this side's generator decides in the turn.
  Random predicted = match.state().context().generators().ai[Player::player1];
  // The order has to be the controller's own, left, right, up, down; another order would turn the
  // same index into another cell.
  const std::vector<Position> cells = {{10, 6}, {10, 8}, {9, 7}, {11, 7}};
  const Position expected = cells[static_cast<std::size_t>(predicted.nextInt(4))];

  playTurn();

  EXPECT_TRUE(capture.contains("[AIController]   -> Selected placement: " + expected.toString()));
}

// Guards fill all four neighbouring cells. The step gives up before paying, so the cost of 2
// leaves the 10 Flow untouched.
TEST_F(AIAbilityTest, AHemmedInSummonerHasNoCellForItsToken) {
  summoner({10, 7});
  for (const Position& cell : {Position{10, 6}, Position{10, 8}, Position{9, 7}, Position{11, 7}})
    match.unit(Player::player1, cell, unitCard("Guard"));
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController]   -> No valid placement positions"));
  EXPECT_EQ(own().flow, 10);
  EXPECT_TRUE(reported.empty());
}

TEST_F(AIAbilityTest, AFinishedMatchUsesNoAbility) {
  match.unit(Player::player1, {13, 7}, unitCard("Scholar").effect(abilitiesEffect("draw_cards", 1)));
  const UnitRef fallen = match.unit(Player::player2, {1, 7}, unitCard("Their Champion").hero());
  match.player(Player::player2).championUnit = fallen;
  fallen->hp = 0;
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController] Game is over - skipping activated ability phase"));
  EXPECT_TRUE(own().hand.empty());
}

// With activatedAbilityScore unset the controller has to score the ability itself. The one card in
// hand shows that the score was high enough and the draw took place.
TEST(AIAbilityScoring, WithoutAHookTheEffectEvaluatorScoresTheAbility) {
  test::AIControllerMatch match;
  log::ScopedCapture capture;
  match.unit(Player::player1, {13, 7}, unitCard("Scholar").effect(abilitiesEffect("draw_cards", 1)));
  AIController controller(Player::player1, match.manager(), abilitiesConfig());
  match.run(controller.processTurn());
  EXPECT_FALSE(capture.contains("[AIController]   -> Not worth using"));
  EXPECT_EQ(match.player(Player::player1).hand.size(), 1u) << "drawing with an empty hand is worth it";
}

}  // namespace
}  // namespace zv
