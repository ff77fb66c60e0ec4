/*
 * Checks that the AI's view of a match holds what its side may know and nothing more. The tests
 * place units on a real match, set what the side sees and remembers, and then read the view, so
 * sight and memory are the two inputs that decide each answer about the enemy. The later fixture
 * goes a step further: it runs the threat heatmap, the goal manager and the card evaluator over
 * such a view, adds enemies the side cannot know of, and demands the same results to the last
 * digit.
 */
#include "game/ai/ai_board_view.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_goal_manager.h"
#include "game/ai/ai_personality.h"
#include "game/ai/threat_heatmap.h"
#include "support/ai_sides.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

using test::kAI;
using test::kEnemy;

// The order of the list is kept, so comparing the result also tests the order in which the view
// lists its units.
std::vector<std::string> idsOf(const std::vector<UnitRef>& units) {
  std::vector<std::string> ids;
  for (const UnitRef& unit : units) ids.push_back(unit->instanceId);
  return ids;
}

class AIBoardViewTest : public test::MatchTest {
 protected:
  // Every call builds a new view, so a test can change sight, memory or hit points between two
  // expectations and the next call is made against the changed match.
  AIBoardView view() const { return AIBoardView(match.state(), kAI); }
};

TEST_F(AIBoardViewTest, OwnUnitsAreSeenWholeAndEnemiesOnlyInSightAndUnconcealed) {
  UnitRef own = match.unit(kAI, {12, 7});
  UnitRef seen = match.unit(kEnemy, {6, 7});
  UnitRef hidden = match.concealed(kEnemy, {6, 3});
  UnitRef unseen = match.unit(kEnemy, {2, 7});
  // The cell of the concealed unit is in sight, so its null answer can come from concealment
  // alone; {2, 7} is left out, so there it is sight that is lacking.
  match.sees(kAI, {{12, 7}, {6, 7}, {6, 3}});

  EXPECT_EQ(view().unitSeenAt({12, 7}), own);
  EXPECT_EQ(view().unitSeenAt({6, 7}), seen);
  // Both look like free cells to the side.
  EXPECT_EQ(view().unitSeenAt({6, 3}), nullptr);
  EXPECT_EQ(view().unitSeenAt({2, 7}), nullptr);
  EXPECT_EQ(idsOf(view().visibleEnemyUnits()), (std::vector<std::string>{seen->instanceId}));
  EXPECT_EQ(view().ownUnit(own->instanceId), own);
  // The lookup is limited to the side's own units: even an enemy in plain sight is not found by
  // its id here.
  EXPECT_EQ(view().ownUnit(seen->instanceId), nullptr);
  EXPECT_EQ(view().ownUnit(hidden->instanceId), nullptr);
  EXPECT_FALSE(view().isVisible(unseen->position));
}

TEST_F(AIBoardViewTest, KnownEnemiesAreTheVisibleThenTheRemembered) {
  UnitRef seen = match.unit(kEnemy, {6, 7});
  UnitRef remembered = match.unit(kEnemy, {2, 7});
  match.unit(kEnemy, {2, 9});  // never seen
  // The remembered unit really stands on {2, 7} but is remembered on {4, 7}. The view has to
  // report the remembered cell, or it would give away where the unit went.
  match.sees(kAI, {{6, 7}}).remember(kAI, remembered, Position{4, 7}, 2);

  const std::vector<AIUnitMemory> known = view().knownEnemies();
  ASSERT_EQ(known.size(), 2u);
  EXPECT_EQ(known[0].unit, seen);
  EXPECT_TRUE(known[0].isVisible);
  EXPECT_EQ(known[0].confidence, 1.0);
  // Compared by id, where the seen unit above is compared by pointer: a remembered unit need not
  // be the live object.
  EXPECT_EQ(known[1].unit->instanceId, remembered->instanceId);
  EXPECT_FALSE(known[1].isVisible);
  EXPECT_EQ(known[1].position, (Position{4, 7}));
  EXPECT_DOUBLE_EQ(known[1].confidence, 0.8);
}

TEST_F(AIBoardViewTest, TheEnemyChampionAndCastleAreInSightOrAsLastSeen) {
  EXPECT_EQ(view().enemyChampion(), nullptr);
  EXPECT_EQ(view().enemyCastle(), nullptr);

  UnitRef champion = match.champion(kEnemy, {2, 7});
  UnitRef castle = match.castle(kEnemy, {1, 7});
  match.sees(kAI, {{2, 7}, {1, 7}});
  EXPECT_EQ(view().enemyChampion(), champion);
  EXPECT_EQ(view().enemyCastle(), castle);

  // The order matters. Both are remembered while the champion is at full health, then sight is
  // emptied, and after that the live champion drops to 1. The view must still answer 20, from an
  // object that is not the live one.
  match.remember(kAI, champion).remember(kAI, castle).sees(kAI, {});
  champion->hp = 1;
  ASSERT_NE(view().enemyChampion(), nullptr);
  EXPECT_NE(view().enemyChampion(), champion);
  EXPECT_EQ(view().enemyChampion()->hp, 20);
  ASSERT_NE(view().enemyCastle(), nullptr);
  EXPECT_TRUE(isCastleTarget(*view().enemyCastle()));
}

TEST_F(AIBoardViewTest, OnlyOwnAndRevealedTrapsAreKnown) {
  Tile& tile = match.tile({7, 7});
  // Two traps share this tile, one own and one hidden, so the view has to sort them trap by trap
  // and cannot judge the tile as a whole.
  tile.addTrap(TileTrap{.id = "trap_own", .owner = kAI});
  tile.addTrap(TileTrap{.id = "trap_hidden", .owner = kEnemy});
  Tile& other = match.tile({7, 8});
  other.addTrap(TileTrap{.id = "trap_revealed", .owner = kEnemy, .isRevealed = true});

  const std::vector<TileTrap> here = view().knownTrapsAt({7, 7});
  ASSERT_EQ(here.size(), 1u);
  EXPECT_EQ(here[0].id, "trap_own");
  const std::vector<TileTrap> there = view().knownTrapsAt({7, 8});
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].id, "trap_revealed");
  // A cell off the board gives an empty list, so callers may ask about neighbours of an edge cell.
  EXPECT_TRUE(view().knownTrapsAt({-1, 0}).empty());
}

TEST_F(AIBoardViewTest, PublicCountsOfTheOtherSideAreReadable) {
  const CardRef faceDown = test::unitCard("Secret");
  const CardRef faceUp = test::unitCard("Banner");
  // Socketing takes a card out of the hand: three dealt less two socketed leaves the one that
  // handSize must report.
  match.hand(kEnemy, {faceDown, faceUp, test::unitCard("Kept")});
  // This card goes in without the face-up flag and the next one with it. Both count as occupied
  // sockets, but just the second may be read as a card.
  ASSERT_TRUE(match.player(kEnemy).socketCard(faceDown, 0, 1, std::nullopt));
  ASSERT_TRUE(match.player(kEnemy).socketCard(faceUp, 3, 1, true));
  match.player(kEnemy).scrapPile.push_back(test::unitCard("Spent"));
  match.player(kEnemy).flow = 4;

  EXPECT_EQ(view().handSize(kEnemy), 1);
  EXPECT_EQ(view().deckSize(kEnemy), 0);
  EXPECT_EQ(view().occupiedSocketCount(kEnemy), 2);
  ASSERT_EQ(view().faceUpSocketCards(kEnemy).size(), 1u);
  EXPECT_EQ(view().faceUpSocketCards(kEnemy)[0], faceUp);
  EXPECT_EQ(view().scrapPile(kEnemy).size(), 1u);
  EXPECT_EQ(view().flow(kEnemy), 4);
}

TEST_F(AIBoardViewTest, ALargeUnitIsListedOnceInCellOrder) {
  UnitRef big = match.unit(kAI, {12, 7}, unitCard("Giant").size(2, 2));
  UnitRef small = match.unit(kAI, {10, 3});
  match.unit(kEnemy, {2, 7});
  // The giant covers four cells yet appears once. It stands on row 12 and still comes before the
  // unit on row 10, so the expected order does not run upward from row 0.
  EXPECT_EQ(idsOf(view().ownUnitsByCell()), (std::vector<std::string>{big->instanceId, small->instanceId}));
  EXPECT_EQ(view().ownUnitCount(), 2);
}

TEST_F(AIBoardViewTest, ARememberedBuildingShowsOnlyWhileItsCellIsOutOfSight) {
  UnitRef tower = match.unit(kEnemy, {3, 3}, unitCard("Tower").structure(), {.category = UnitCategory::building});
  // The memory is written straight into the match as a fog copy, keyed by its cell. Once that cell
  // is in sight the view drops it, although the tower still stands there, since the live board
  // then answers for the cell.
  match->lastKnownBuildings[kAI].insert_or_assign(Position{3, 3}, tower->copyForFog());
  ASSERT_NE(view().rememberedBuildingAt({3, 3}), nullptr);
  EXPECT_EQ(view().rememberedBuildingAt({3, 3})->instanceId, tower->instanceId);
  match.sees(kAI, {{3, 3}});
  EXPECT_EQ(view().rememberedBuildingAt({3, 3}), nullptr);
}

TEST(AICastleTest, AUnitIsACastleByItsStatsOrTheGenericCastleId) {
  EXPECT_TRUE(isCastleCard(*test::castleCard("Keep").build()));
  EXPECT_TRUE(isCastleCard(*unitCard("Keep").id("castle_building").build()));
  // An id that merely begins with "castle_" is not enough when the card lacks castle stats.
  EXPECT_FALSE(isCastleCard(*unitCard("Keep").id("castle_keep").build()));
}

// What the side cannot know must not move its plans: a unit concealed from it, and one on a cell
// it has never seen, are added to a board it has already judged.
class AIHiddenInformation : public test::MatchTest {
 protected:
  struct Judgement {
    std::vector<double> threat;
    std::vector<double> suspicion;
    std::vector<std::pair<std::string, std::string>> goals;
    std::vector<double> evaluator;

    // The default comparison is exact for every double, so even a tiny leak into one heat value
    // fails the test. That works because both judgements repeat the same sums on the same known
    // facts.
    bool operator==(const Judgement&) const = default;
  };

  AIHiddenInformation() {
    personality = AIPersonality::defaultPersonality();
    match.player(kAI).flow = 5;
    // The side's own army: a unit that can hide on its battle turn, and a hidden one near the front.
    match.unit(kAI, {12, 7},
               unitCard("Sneak").speed(3).effect(CardEffect{.trigger = "battle_ability", .effect = "gain_stealth"}));
    match.unit(kAI, {9, 7}, unitCard("Shade"))->addStatusEffect("Stealthed");
    // What it knows of the enemy: one unit in sight, one remembered.
    match.unit(kEnemy, {7, 7}, unitCard("Guard").atk(3));
    UnitRef remembered = match.unit(kEnemy, {3, 3}, unitCard("Scout").atk(2));
    match.remember(kAI, remembered, Position{5, 3}, 2);
    std::vector<Position> sight;
    // Rows 6 to 14 are in sight and rows 0 to 5 are dark. The test below relies on this split: {8,
    // 4} is a seen cell, while {4, 9} and {4, 11} are not.
    for (int row = 6; row <= 14; ++row)
      for (int col = 0; col < 15; ++col) sight.push_back({row, col});
    match.sees(kAI, sight);
  }

  Judgement judge() {
    const AIBoardView view(match.state(), kAI);
    Judgement judgement;
    const ThreatHeatmap heatmap = ThreatHeatmap::compute(15, personality, view);
    for (int row = 0; row < 15; ++row) {
      for (int col = 0; col < 15; ++col) {
        judgement.threat.push_back(heatmap.getThreat({row, col}));
        judgement.suspicion.push_back(heatmap.getSuspicion({row, col}));
      }
    }
    AIGoalManager goals;
    goals.updateGoals(view, personality);
    for (const auto& [unitId, goal] : goals.goals()) judgement.goals.emplace_back(unitId, goal.targetUnitId);

    AIConditions conditions;
    conditions.enemyKingHpPercentBelow = 0.5;
    // The card is built to be sensitive to a leak. It has a condition on the enemy champion's
    // health, stealth that a known detector would devalue, and both kinds of detection, which a
    // known hidden enemy would reward.
    const CardRef finisher = unitCard("Finisher").card([&](CardModel& card) {
      card.aiTags = AITags{.conditions = conditions};
      card.stats->stealth = true;
      card.stats->stealthVisionRange = 2;
      card.stats->invisibilityVisionRange = 2;
    });
    judgement.evaluator.push_back(AICardEvaluator::checkConditions(*finisher, view) ? 1.0 : 0.0);
    judgement.evaluator.push_back(AICardEvaluator::getStealthContextModifier(*finisher, view));
    judgement.evaluator.push_back(AICardEvaluator::evaluateSynergiesForCard(*finisher, view));
    return judgement;
  }

  AIPersonality personality;
};

TEST_F(AIHiddenInformation, UnitsTheSideCannotKnowChangeNothing) {
  const Judgement before = judge();
  // The sneak sets out for the guard, and the shade two cells from it is ready to strike.
  ASSERT_EQ(before.goals.size(), 2u);

  // Concealed on a cell in sight: a stealthed, invisible champion at death's door that detects
  // stealth, strikes hard and would be the prize of any approach.
  UnitRef lurker = match.champion(kEnemy, {8, 4}, unitCard("Lurker King").hp(10).atk(9).hero().stats([](CardStats& s) {
    s.stealthVisionRange = 3;
  }));
  // At 6 of 10 the champion is not below the half that the finisher asks for. With no champion
  // known the condition passes, so noticing this one would turn the 1.0 into 0.0.
  lurker->hp = 6;
  lurker->addStatusEffect("Stealthed");
  lurker->addStatusEffect("Invisible");
  // On a cell never seen: a castle within reach, and a partner card of the evaluated one.
  match.castle(kEnemy, {4, 9});
  match.unit(kEnemy, {4, 11}, unitCard("Twin").atk(6).card([](CardModel& card) {
    card.aiTags = AITags{.synergies = std::vector<std::string>{"unit_test_finisher"}};
  }));

  EXPECT_TRUE(before == judge());
}

}  // namespace
}  // namespace zv
