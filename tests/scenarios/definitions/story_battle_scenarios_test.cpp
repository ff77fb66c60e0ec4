/*
 * Checks the story battle records as plain data, then starts a match from each one. The data tests
 * read the records through storyBattleScenarios() and ScenarioLibrary::getById() and compare
 * terrain by list order as well as by content. The parameterised test builds a controller on a
 * virtual scheduler, initialises it with a small card catalogue and sets player 1's main phase by
 * hand, so that a summon can be tried outside and then inside the deployment zone. The fixture
 * disposes the controller before it drains the scheduler.
 */
#include "scenarios/definitions/story_battle_scenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/unified/unified_game_controller.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "support/match_builder.h"

namespace zv {
namespace {

// The reference may outlive this call because the list hands out the same record objects on every
// read. An index past the end makes at() throw.
const ScenarioDefinition& story(std::size_t index) { return *storyBattleScenarios().at(index); }

std::size_t countOf(const std::vector<ScenarioTileOverride>& tiles, TileType type) {
  return static_cast<std::size_t>(
      std::count_if(tiles.begin(), tiles.end(), [&](const ScenarioTileOverride& t) { return t.tileType == type; }));
}

bool allCellsDistinct(const std::vector<ScenarioTileOverride>& tiles) {
  // insert() reports false in its second member when the cell is already in the set, so the first
  // repeated cell ends the search. An empty list counts as distinct.
  PositionSet cells;
  for (const ScenarioTileOverride& t : tiles)
    if (!cells.insert(t.position).second) return false;
  return true;
}

TEST(StoryBattleScenarios, FourChampionDuelsWithoutCastlesAgainstAPassiveOpponent) {
  const auto& list = storyBattleScenarios();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(&storyBattleScenarios()[0], &list[0]);
  EXPECT_EQ(storyBattleScenarios()[3], list[3]) << "the same record objects on every read";
  // The settings are compared as one value below, so what is left unset here, such as the
  // personality ids, is expected at its default. One default action per side, looped, is the whole
  // script.
  ScenarioAISettings passive;
  passive.useScriptedAI = true;
  passive.player1Actions = {ScenarioAction{}};
  passive.player2Actions = {ScenarioAction{}};
  passive.loopActions = true;
  passive.actionDelayMs = 300;
  for (const ScenarioRef& s : list) {
    SCOPED_TRACE(s->id);
    EXPECT_EQ(s->category, "Story Battles");
    EXPECT_EQ(s->startPhase, GamePhase::battlePhase);
    EXPECT_EQ(s->startTurnNumber, 1);
    EXPECT_EQ(s->playerFlow, 10);
    EXPECT_EQ(s->aiFlow, 10);
    EXPECT_TRUE(s->skipSetup && s->noCastle && s->playerAsChampion);
    EXPECT_FALSE(s->playerCastlePos || s->aiCastlePos);
    EXPECT_FALSE(s->aiEnabled || s->autoAdvancePhase || s->neverComplete || s->pvpStandard || s->randomDeck);
    EXPECT_TRUE(s->playerHandCardIds.empty() && s->socketedCards.empty() && s->playerScrapCardIds.empty());
    EXPECT_EQ(s->aiSettings, passive);
    EXPECT_EQ(s->story, std::nullopt);
    for (const ScenarioUnit& unit : s->boardUnits) EXPECT_TRUE(!unit.overrideHp && unit.equippedItemIds.empty());
  }
}

TEST(StoryBattleScenarios, EachBattleHasItsBoardChampionsAndUnits) {
  const ScenarioDefinition& duel = story(0);
  EXPECT_EQ(duel.id, "story_nocastle_duel");
  EXPECT_EQ(duel.name, "Story Battle: No-Castle Champion Duel");
  // The negated empty() lines the three terms up: each is true when the record changes the board,
  // so any one of them fails the check.
  EXPECT_FALSE(duel.customBoardSize || duel.customMap || !duel.tileOverrides.empty());
  EXPECT_EQ(duel.playerChampionPos, (Position{11, 7}));
  EXPECT_EQ(duel.aiChampionPos, (Position{3, 7}));
  EXPECT_EQ(duel.boardUnits, (std::vector<ScenarioUnit>{{{10, 6}, "unit_black_021", Player::player1},
                                                        {{4, 8}, "unit_black_022", Player::player2}}));
  EXPECT_TRUE(duel.description.starts_with("The player IS the champion and there are NO castles on either side."));

  const ScenarioDefinition& glade = story(1);
  EXPECT_EQ(glade.id, "story_custom_glade");
  EXPECT_EQ(glade.name, "Story Battle: Custom Glade (11x11, No Castle)");
  EXPECT_EQ(glade.customBoardSize, 11);
  EXPECT_TRUE(glade.customMap);
  // This has to stop the test, since front() and back() are undefined on an empty vector. The
  // three counts below cover 5 + 4 + 4 = 13 of the 15 tiles, and the last tile, a hazard, is one
  // of the other two.
  ASSERT_EQ(glade.tileOverrides.size(), 15u);
  EXPECT_EQ(glade.tileOverrides.front(), (ScenarioTileOverride{{5, 4}, TileType::water}));
  EXPECT_EQ(glade.tileOverrides.back(), (ScenarioTileOverride{{5, 9}, TileType::hazard}));
  EXPECT_EQ(countOf(glade.tileOverrides, TileType::water), 5u);
  EXPECT_EQ(countOf(glade.tileOverrides, TileType::blocked), 4u);
  EXPECT_EQ(countOf(glade.tileOverrides, TileType::bush), 4u);
  EXPECT_EQ(glade.playerChampionPos, (Position{9, 5}));
  EXPECT_EQ(glade.aiChampionPos, (Position{1, 5}));
  EXPECT_EQ(glade.boardUnits, (std::vector<ScenarioUnit>{{{9, 3}, "unit_black_021", Player::player1},
                                                         {{1, 7}, "unit_black_022", Player::player2}}));
  for (const ScenarioDefinition* s : {&duel, &glade}) {
    EXPECT_FALSE(s->playerChampionCardId);
    EXPECT_TRUE(s->championEquipmentIds.empty());
  }

  const ScenarioDefinition& rect = story(3);
  EXPECT_EQ(rect.id, "story_rect_battlefield");
  EXPECT_EQ(rect.name, "Story Battle: Rectangular Battlefield (32x12)");
  // A rectangular board is given by width and height, and the single size used for square boards
  // stays unset.
  EXPECT_FALSE(rect.customBoardSize);
  EXPECT_EQ(rect.customBoardWidth, 32);
  EXPECT_EQ(rect.customBoardHeight, 12);
  EXPECT_EQ(rect.tileOverrides, rectBattlefieldTerrain());
  EXPECT_EQ(rect.boardUnits.size(), 4u);
  for (const ScenarioDefinition* s : {&story(2), &rect}) {
    EXPECT_EQ(s->playerChampionCardId, "token_fool");
    EXPECT_EQ(s->championEquipmentIds, (std::vector<std::string>{"eq_voidpiercer_wand", "eq_star_mantle",
                                                                 "eq_wanderers_boots", "eq_augurs_pendant"}));
  }
}

TEST(StoryBattleScenarios, TheGrandBattlefieldIsSplitByARiverWithItsBridgeInTheMiddle) {
  const ScenarioRef grand = ScenarioLibrary::getById("story_grand_battlefield");
  ASSERT_NE(grand, nullptr);
  EXPECT_EQ(grand->customBoardSize, 26);
  const auto& tiles = grand->tileOverrides;
  ASSERT_EQ(tiles.size(), 42u);
  // The river row comes first in the list, column by column, so the index doubles as the column.
  // Columns 12 and 13 are the middle pair of 0 to 25.
  for (int col = 0; col < 26; ++col) {
    EXPECT_EQ(tiles[col].position, (Position{12, col}));
    EXPECT_EQ(tiles[col].tileType, col == 12 || col == 13 ? TileType::bridge : TileType::river) << col;
  }
  // The 26 tiles of the river row and these 8 + 4 + 4 make up all 42, which leaves no room for
  // another tile type.
  EXPECT_EQ(countOf(tiles, TileType::blocked), 8u);
  EXPECT_EQ(countOf(tiles, TileType::bush), 4u);
  EXPECT_EQ(countOf(tiles, TileType::hazard), 4u);
  // The river row fills row 12 from edge to edge, so distinct cells also mean that no rock, bush
  // or hazard lies on the river or its bridge.
  EXPECT_TRUE(allCellsDistinct(tiles));
  EXPECT_EQ(grandBattlefieldTerrain(), tiles) << "a fresh list alike on every call";
  EXPECT_EQ(grand->playerChampionPos, (Position{21, 13}));
  EXPECT_EQ(grand->aiChampionPos, (Position{4, 13}));
}

TEST(StoryBattleScenarios, OnTheRectangularBoardTheBridgeLiesBetweenTheChampions) {
  const auto tiles = rectBattlefieldTerrain();
  ASSERT_EQ(tiles.size(), 42u);
  for (int col = 0; col < 32; ++col) {
    EXPECT_EQ(tiles[col].position, (Position{6, col}));
    EXPECT_EQ(tiles[col].tileType, col == 15 || col == 16 ? TileType::bridge : TileType::river) << col;
  }
  // Here 32 + 6 + 4 already gives 42, so this terrain has no hazards, unlike the grand
  // battlefield.
  EXPECT_EQ(countOf(tiles, TileType::blocked), 6u);
  EXPECT_EQ(countOf(tiles, TileType::bush), 4u);
  EXPECT_TRUE(allCellsDistinct(tiles));
  const ScenarioDefinition& rect = story(3);
  // Both positions are optional and are dereferenced below, so a missing one must end the test
  // here.
  ASSERT_TRUE(rect.playerChampionPos && rect.aiChampionPos);
  EXPECT_GT(rect.playerChampionPos->row, 6);
  EXPECT_LT(rect.aiChampionPos->row, 6);
  for (const Position bridge : {Position{6, 15}, Position{6, 16}}) {
    EXPECT_NE(std::find(tiles.begin(), tiles.end(), ScenarioTileOverride{bridge, TileType::bridge}), tiles.end());
    // Being within one column of both bridge cells leaves the champion only column 15 or 16:
    // column 14 is 2 away from 16, and column 17 is 2 away from 15.
    EXPECT_LE(std::abs(bridge.col - rect.playerChampionPos->col), 1);
  }
}

// Enough cards for a match's decks, and the ones the story battles place.
std::vector<CardRef> storyCatalogue() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 30; ++i)
    cards.push_back(test::unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  // The records name these ids as board units or as the champion's card. The equipment ids they
  // also name have no card here, and initialisation is still expected to report no error.
  for (const char* id : {"unit_black_021", "unit_black_022", "token_fool"}) cards.push_back(test::unitCard(id).id(id));
  cards.push_back(test::unitCard("Hero").id("hero_test").hero());
  cards.push_back(test::castleCard("Keep").id("castle_keep"));
  return cards;
}

struct SummonCase {
  std::string scenarioId;
  Position insideZone;
  Position outsideZone;
  friend void PrintTo(const SummonCase& c, std::ostream* out) { *out << c.scenarioId; }
};

class StoryBoardSummon : public ::testing::TestWithParam<SummonCase> {
 protected:
  void TearDown() override {
    // The controller is still null when the scenario lookup fails, because that assertion leaves
    // the test before it is built. Disposing comes first so that tasks resumed by the drain find a
    // disposed controller that still exists.
    if (controller) controller->dispose();
    scheduler.runUntilIdle();
  }

  // Members are destroyed in reverse order, so the controller goes before the scheduler it was
  // built with.
  VirtualScheduler scheduler;
  std::unique_ptr<UnifiedGameController> controller;
};

// Every story board, whatever its size, has a deployment zone for player 1 to summon into.
TEST_P(StoryBoardSummon, PlayerOnePlacesAUnitInItsOwnZone) {
  const SummonCase& c = GetParam();
  const ScenarioRef scenario = ScenarioLibrary::getById(c.scenarioId);
  ASSERT_NE(scenario, nullptr);
  controller = std::make_unique<UnifiedGameController>(game_modes::scenario(scenario), scheduler,
                                                       UnifiedGameControllerOptions{});
  controller->randomSeed = 11;
  runToCompletion(scheduler, controller->initialize(storyCatalogue()));
  ASSERT_EQ(controller->errorMessage, std::nullopt);

  GameManager& manager = *controller->gameManager;
  GameState& state = *manager.gameState;
  // The records start in the battle phase, so the main phase and the player to act are set
  // directly instead of being played up to.
  state.phase = GamePhase::mainPhase;
  state.currentPlayer = Player::player1;
  const CardRef recruit = test::unitCard("Recruit").id("recruit").cost(1);
  // With 10 flow against a cost of 1, the price cannot be the reason for a refusal.
  state.player1.hand = {recruit, recruit};
  state.player1.flow = 10;

  // playCard() answers with the refusal text, or nullopt on success. The refused call goes first,
  // while the hand is still untouched and its size can be checked.
  EXPECT_EQ(manager.playCard(recruit, c.outsideZone), "Can only place units in your deployment zone");
  EXPECT_EQ(state.player1.hand.size(), 2u) << "a refused summon keeps its card";
  EXPECT_EQ(manager.playCard(recruit, c.insideZone), std::nullopt);
  const UnitRef placed = state.unitAt(c.insideZone);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->owner, Player::player1);
  EXPECT_EQ(placed->card->id, "recruit");
}

// In the first three rows the inside cell is one row beyond the champion's: (11, 7) gives (12, 7).
// The outside cells lie farther off, such as (7, 5) for a champion on (9, 5). The scenario id
// becomes the test's name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StoryBoards, StoryBoardSummon,
                         ::testing::Values(SummonCase{"story_nocastle_duel", {12, 7}, {10, 9}},
                                           SummonCase{"story_custom_glade", {10, 5}, {7, 5}},
                                           SummonCase{"story_grand_battlefield", {22, 13}, {22, 10}},
                                           SummonCase{"story_rect_battlefield", {10, 16}, {10, 7}}),
                         [](const auto& info) { return info.param.scenarioId; });

}  // namespace
}  // namespace zv
