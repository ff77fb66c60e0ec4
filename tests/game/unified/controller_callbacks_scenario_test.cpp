/*
 * Starts matches from hand-written ScenarioDefinitions and checks the GameState they leave behind:
 * hands, scrap piles, flow, gold, tiles, board units, socket slots and phase. The tests go through
 * start(), which builds a controller on a virtual scheduler and initializes it with the shared
 * catalogue; after that a test reads the match directly or searches the captured log. An id in a
 * scenario only has an effect if scenarioCatalogue() holds a card with it, and several tests name
 * absent ids on purpose. The log sink belongs to the fixture, so the lines of two starts in one
 * test add up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "scenarios/scenario_ai_controller.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::castleCard;
using test::itemCard;
using test::unitCard;

// Builds a unit card and turns it into a spell by rewriting the type and dropping the stats. The
// id doubles as the card's name.
CardRef scenarioSpell(const std::string& id) {
  return unitCard(id).id(id).card([](CardModel& card) {
    card.type = "spell";
    card.stats.reset();
  });
}

// Enough cards of every kind for the ordinary set-up, and the few a scenario names.
std::vector<CardRef> scenarioCatalogue() {
  std::vector<CardRef> cards;
  // Gives unit_0 to unit_29. Tests name some of these directly, such as unit_3 in a forced hand,
  // so the range must not shrink below the ids in use.
  for (int i = 0; i < 30; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (const char* name : {"Alder", "Birch"}) cards.push_back(unitCard(name).id(std::string("hero_") + name).hero());
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(scenarioSpell("spell_karmic_balance"));
  cards.push_back(scenarioSpell("spell_fireball"));
  cards.push_back(unitCard("Watchtower").id("tower").hp(12).structure());
  // A structure like the tower, but its stats let sight through. The pair lets a test tell blocked
  // movement from blocked vision.
  cards.push_back(
      unitCard("Hedge").id("hedge").hp(4).structure().stats([](CardStats& stats) { stats.blocksVision = false; }));
  // The autoNova stat has to show up as the status auto_nova once this card stands on the board.
  cards.push_back(unitCard("Drummer").id("drummer").hp(6).stats([](CardStats& stats) { stats.autoNova = true; }));
  // An item the footman cannot carry (he has no slot), with an equip buff all the same.
  cards.push_back(itemCard("War Banner").id("banner").card([](CardModel& card) {
    card.effects.push_back(CardEffect{.trigger = "on_equip",
                                      .effect = "apply_buff",
                                      .value = Json::parse(R"({"name": "Rallied", "stats": {"atk": 2}})")});
  }));
  // socket_0 to socket_5: one card for each of the entries without a slot index that the socket
  // test adds in a loop.
  for (int i = 0; i < 6; ++i) {
    const std::string id = "socket_" + std::to_string(i);
    cards.push_back(unitCard(id).id(id).card([](CardModel& card) {
      card.type = "zephyn_socket";
      card.stats.reset();
    }));
  }
  return cards;
}

class ApplyScenarioTest : public ::testing::Test {
 protected:
  // Disposes the controller first and then drains the scheduler, so that work still queued runs
  // while both objects exist. The check covers a test that never called start().
  void TearDown() override {
    if (controller) controller->dispose();
    scheduler.runUntilIdle();
  }

  // Builds a controller for the scenario, runs its initialization to the end and returns it. A
  // second call in the same test replaces the controller but keeps the scheduler and the log sink.
  UnifiedGameController& start(ScenarioDefinition scenario) {
    controller = std::make_unique<UnifiedGameController>(
        game_modes::scenario(std::make_shared<ScenarioDefinition>(std::move(scenario))), scheduler,
        UnifiedGameControllerOptions{.gameManager = GameManagerOptions{.logSink = logSink}});
    // Set before initialize(), so that whatever the set-up draws at random comes out the same on
    // every run.
    controller->randomSeed = 5;
    runToCompletion(scheduler, controller->initialize(scenarioCatalogue()));
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
    // cannot stand in a function that returns a reference.
    EXPECT_EQ(controller->errorMessage, std::nullopt);
    return *controller;
  }
  GameState& match() { return *controller->gameManager->gameState; }
  // Returns the text of each captured line that contains the tag anywhere, oldest first, so back()
  // is the line of the latest start().
  std::vector<std::string> linesWith(const std::string& tag) const {
    std::vector<std::string> found;
    for (const auto& line : logSink->lines)
      if (line.text.find(tag) != std::string::npos) found.push_back(line.text);
    return found;
  }
  static std::vector<std::string> ids(const std::vector<CardRef>& cards) {
    std::vector<std::string> out;
    for (const CardRef& card : cards) out.push_back(card->id);
    return out;
  }

  // Declared before the controller, which is given this scheduler: members are destroyed in
  // reverse order, so the controller goes first.
  VirtualScheduler scheduler;
  std::shared_ptr<log::CapturingSink> logSink = std::make_shared<log::CapturingSink>();
  std::unique_ptr<UnifiedGameController> controller;
};

TEST_F(ApplyScenarioTest, AStandardMatchKeepsItsSetUpAndPrintsTheFlowOfBothSides) {
  // pvpStandard is set together with a hand of its own. The checks below show that the flag wins:
  // the dealt hand stays and spell_fireball is not added to it.
  start(ScenarioDefinition{
      .id = "standard", .name = "Standard", .playerHandCardIds = {"spell_fireball"}, .pvpStandard = true});
  const std::vector<std::string> lines = linesWith("[applyScenario]");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], fmt::format("[applyScenario] pvp-standard: kept normal board/decks; flow={}/{}",
                                  match().player1.flow, match().player2.flow));
  EXPECT_FALSE(match().player1.hand.empty()) << "the ordinary opening hand stays";
  const std::vector<std::string> hand = ids(match().player1.hand);
  EXPECT_EQ(std::count(hand.begin(), hand.end(), "spell_fireball"), 0);

  // Second match in the same test, now with story data. Its flow values and forced hand are
  // applied although pvpStandard is still set.
  start(ScenarioDefinition{
      .id = "story",
      .name = "Story",
      .pvpStandard = true,
      .story = ScenarioStoryMeta{
          .playerFlow = 7, .opponentFlow = 3, .forceStartingHand = {"spell_fireball", "missing", "unit_3"}}});
  EXPECT_EQ(match().player1.flow, 7);
  EXPECT_EQ(match().player2.flow, 3);
  // The forced hand replaces the dealt one and keeps the listed order. "missing" is not in the
  // catalogue and is passed over, so three ids give two cards, and the log line below says 2.
  EXPECT_EQ(ids(match().player1.hand), (std::vector<std::string>{"spell_fireball", "unit_3"}));
  EXPECT_EQ(linesWith("[applyScenario]").back(),
            "[applyScenario] pvp-standard: kept normal board/decks; flow=7/3, forced hand 2");
}

TEST_F(ApplyScenarioTest, APreparedPositionReplacesHandsResourcesAndTheBoard) {
  // Mixes valid and unusable entries: no_such_card is not in the catalogue, while
  // spell_karmic_balance is listed twice and must arrive twice. The empty AI hand must leave
  // player 2 with no cards at all.
  ScenarioDefinition scenario{
      .id = "spell_karmic_balance_test",
      .name = "Karmic Balance",
      .startTurnNumber = 4,
      .playerFlow = 20,
      .aiFlow = 5,
      .playerGold = 9,
      .aiGold = 2,
      .playerHandCardIds = {"spell_karmic_balance", "no_such_card", "spell_karmic_balance"},
      .aiHandCardIds = {},
      .playerScrapCardIds = {"unit_1", "unit_2"},
      .aiScrapCardIds = {"unit_4"},
      .tileOverrides = {{.position = {5, 5}, .tileType = TileType::river}, {.position = {40, 40}}},
      .playerChampionPos = Position{13, 7},
      .playerCastlePos = Position{14, 7},
  };
  start(scenario);
  const GameState& state = match();
  EXPECT_EQ(ids(state.player1.hand), (std::vector<std::string>{"spell_karmic_balance", "spell_karmic_balance"}));
  EXPECT_TRUE(state.player2.hand.empty());
  EXPECT_FALSE(state.player1.deck.empty()) << "the deck stays as the set-up dealt it";
  ASSERT_GE(state.player1.scrapPile.size(), 2u);
  // Scrap cards are added in list order, so the last id, unit_2, ends up on top.
  EXPECT_EQ(state.player1.scrapPile.back()->id, "unit_2");
  EXPECT_EQ(state.player2.scrapPile.back()->id, "unit_4");
  EXPECT_EQ(state.player1.flow, 20);
  EXPECT_EQ(state.player2.flow, 5);
  EXPECT_EQ(state.player1.gold(), 9);
  EXPECT_EQ(state.player2.gold(), 2);
  EXPECT_EQ(state.turnNumber, 4);
  EXPECT_EQ(state.phase, GamePhase::mainPhase);
  EXPECT_TRUE(state.player1.hasUsedMulligan);
  EXPECT_TRUE(state.player2.hasUsedMulligan);
  EXPECT_EQ(state.getTile({5, 5})->type, TileType::river);

  ASSERT_NE(state.player1.championUnit, nullptr);
  EXPECT_EQ(state.player1.championUnit->instanceId, "player1_champion");
  EXPECT_EQ(state.player1.championUnit->position, (Position{13, 7}));
  EXPECT_EQ(state.player1.championUnit->zIndex, 15);
  // The board lookup and the player's own champion pointer must lead to the same unit, not to two
  // copies.
  EXPECT_EQ(state.unitAt({13, 7}), state.player1.championUnit);
  ASSERT_NE(state.player1.castleUnit, nullptr);
  EXPECT_EQ(state.player1.castleUnit->instanceId, "player1_castle");
  EXPECT_EQ(state.player1.castleUnit->category, UnitCategory::building);
}

TEST_F(ApplyScenarioTest, BoardUnitsGetTheirHitPointsItemsStatusesAndBlockingAndSocketsFillFreeSlots) {
  ScenarioDefinition scenario{.id = "units", .name = "Units"};
  scenario.boardUnits = {
      {.position = {3, 3}, .cardId = "tower", .owner = Player::player2},
      {.position = {6, 11}, .cardId = "hedge", .owner = Player::player2},
      {.position = {8, 8},
       .cardId = "unit_5",
       .owner = Player::player1,
       .overrideHp = 2,
       .equippedItemIds = {"banner", "missing_item"}},
      {.position = {9, 9}, .cardId = "drummer", .owner = Player::player1},
      {.position = {9, 10}, .cardId = "no_such_unit", .owner = Player::player1},
  };
  // These six name neither owner nor slot. They must land with player 1, each in the next free
  // slot, so socket_0 goes to slot 0 and socket_5 to slot 5.
  for (int i = 0; i < 6; ++i) scenario.socketedCards.push_back({.cardId = "socket_" + std::to_string(i)});
  scenario.socketedCards.push_back({.cardId = "socket_0", .owner = Player::player2, .slotIndex = 3, .isFaceUp = true});
  // Names the slot that socket_0 has just taken for player 2. The first entry wins.
  scenario.socketedCards.push_back({.cardId = "socket_1", .owner = Player::player2, .slotIndex = 3});
  // Slot 7 must leave no card behind: player 2's occupied count is still 1 at the end.
  scenario.socketedCards.push_back({.cardId = "socket_2", .owner = Player::player2, .slotIndex = 7});
  start(scenario);
  const GameState& state = match();

  const UnitRef tower = state.unitAt({3, 3});
  const UnitRef hedge = state.unitAt({6, 11});
  ASSERT_NE(tower, nullptr);
  ASSERT_NE(hedge, nullptr);
  EXPECT_EQ(tower->category, UnitCategory::building);
  EXPECT_TRUE(tower->blocksMovement);
  EXPECT_TRUE(tower->blocksVision);
  EXPECT_TRUE(hedge->blocksMovement);
  EXPECT_FALSE(hedge->blocksVision) << hedge->card->name << ": its stats say it lets sight through";
  EXPECT_EQ(tower->hp, 12) << "without an override the card's hit points";
  // rfind with start position 0 can only match at the front, so this tests for a prefix. Whatever
  // follows the owner and the cell is left open.
  EXPECT_EQ(tower->instanceId.rfind("player2_unit_3_3", 0), 0u) << tower->instanceId;

  const UnitRef footman = state.unitAt({8, 8});
  ASSERT_NE(footman, nullptr);
  EXPECT_EQ(footman->hp, 2);
  EXPECT_TRUE(footman->equippedItems.empty()) << "no slot for the banner";
  // One buff from two listed items: the banner gives it, and missing_item adds nothing.
  EXPECT_EQ(footman->buffs.size(), 1u) << "its equip buff applies all the same";
  const UnitRef drummer = state.unitAt({9, 9});
  ASSERT_NE(drummer, nullptr);
  EXPECT_NE(std::find(drummer->statuses.begin(), drummer->statuses.end(), "auto_nova"), drummer->statuses.end());
  // An unknown card id leaves its cell empty instead of stopping the set-up; the units listed
  // before it are all in place.
  EXPECT_EQ(state.unitAt({9, 10}), nullptr);

  for (int slot = 0; slot < kSocketSlotCount; ++slot) {
    ASSERT_NE(state.player1.socketSlots[static_cast<std::size_t>(slot)], nullptr) << slot;
    EXPECT_EQ(state.player1.socketSlots[static_cast<std::size_t>(slot)]->card->id, "socket_" + std::to_string(slot));
  }
  const auto& taken = state.player2.socketSlots[3];
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->card->id, "socket_0") << "a second entry for a taken slot is skipped";
  EXPECT_TRUE(taken->isFaceUp);
  EXPECT_EQ(taken->slotIndex, 3);
  EXPECT_EQ(taken->instanceId, fmt::format("player2_socket_3_{}", state.turnNumber));
  EXPECT_EQ(state.player2.occupiedSocketCount(), 1);
}

TEST_F(ApplyScenarioTest, ABattlePhaseScenarioBuildsItsOrderAndAScriptedSideGetsItsPlayer) {
  ScenarioDefinition scenario{.id = "battle", .name = "Battle", .startPhase = GamePhase::battlePhase};
  // One unit for each side, so that the battle order has something to hold.
  scenario.boardUnits = {{.position = {6, 6}, .cardId = "unit_7", .owner = Player::player2},
                         {.position = {8, 6}, .cardId = "unit_8", .owner = Player::player1}};
  // These settings are what should give player 2 a scripted controller.
  scenario.aiSettings = ScenarioAISettings::focusLowHp();
  UnifiedGameController& started = start(scenario);
  EXPECT_EQ(match().phase, GamePhase::battlePhase);
  EXPECT_FALSE(started.gameManager->turnManager->battleOrder.empty());
  ASSERT_NE(started.p2ScenarioAIController, nullptr);
  EXPECT_EQ(started.p2ScenarioAIController->player, Player::player2);
  EXPECT_EQ(started.p1ScenarioAIController, nullptr) << "player 1 is the person";
  // Lets virtual time pass to show that no timer left by the set-up picks a battle unit.
  scheduler.advanceBy(500);
  EXPECT_EQ(started.gameManager->turnManager->currentBattleUnit, nullptr)
      << "the battle phase runs when turn processing starts, not on its own";
}

}  // namespace
}  // namespace zv
