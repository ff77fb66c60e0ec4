#include "game/story/story_game_bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/chain/chain_controller.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "game/orchestration/turn_manager.h"
#include "game/story/story_controller.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

std::vector<CardRef> deckOf(const std::string& prefix, int count) {
  std::vector<CardRef> deck;
  for (int i = 0; i < count; ++i) deck.push_back(unitCard(prefix + std::to_string(i)).id(prefix + std::to_string(i)));
  return deck;
}

// A match on an open board, a story controller waiting in a battle scene (its screen not ready, so
// it keeps every event it hears), and a bridge between them.
class StoryGameBridgeTest : public ::testing::Test {
 protected:
  StoryGameBridgeTest() {
    StoryVariablesCatalog::resetInstance();
    StoryVariablesCatalog::instance().loadFromMap(Json{{"variables", Json::array()}});
    manager.initializeGame(
        MatchSide{.champion = unitCard("Alice Champion").hp(20).hero(), .deck = deckOf("a", 10), .name = "Alice"},
        MatchSide{.champion = unitCard("Bob Champion").hp(20).hero(), .deck = deckOf("b", 10), .name = "Bob"},
        MatchSetupOptions{.customMap = true});
    controller = std::make_unique<StoryController>(scheduler, StoryVariablesCatalog::instance());
    StoryScene battle{.id = "duel", .type = SceneType::battle};
    battle.battleConfig = BattleConfig{.opponent = "Rival", .battleId = "story_ep01_first_duel"};
    controller->loadEpisode(StoryEpisode{.id = "ep01", .title = "First Light", .scenes = {std::move(battle)}});
    tasks.spawn(controller->startPlayback(), "bridge test playback");
    scheduler.runMicrotasks();
    bridge =
        std::make_shared<StoryGameBridge>(manager, *manager.turnManager, [this](std::string cardId) -> Task<CardRef> {
          ++lookups;
          co_return cardId == "knight" ? knight : cardId == "fireball" ? fireball : CardRef();
        });
  }
  ~StoryGameBridgeTest() override {
    tasks.cancelAll();
    bridge.reset();
    controller.reset();
    StoryVariablesCatalog::resetInstance();
  }

  GameState& state() { return *manager.gameState; }
  UnitRef place(Player owner, Position at, CardRef card, int hp) {
    UnitRef unit = makeUnit(std::move(card), "u" + std::to_string(++units), owner, at);
    unit->hp = hp;
    EXPECT_TRUE(state().placeUnit(unit, at));
    return unit;
  }
  // Each event as "<type>:<player>:<value>:<threshold>".
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const StoryGameEvent& event : controller->bufferedEvents()) {
      std::string text = std::string(kTriggerTypeTable.name(event.type));
      text += ":" + (event.player ? std::string(kPlayerTable.name(*event.player)) : std::string("-"));
      text += ":" + (event.value ? std::to_string(*event.value) : std::string("-"));
      if (event.data.contains("threshold")) text += ":" + event.data["threshold"].dump();
      out.push_back(text);
    }
    return out;
  }
  bool run(Task<bool> task) { return runToCompletion(scheduler, std::move(task)); }

  VirtualScheduler scheduler;
  GameManager manager{scheduler, GameManagerOptions{.logSink = nullptr}};
  std::unique_ptr<StoryController> controller;
  std::shared_ptr<StoryGameBridge> bridge;
  TaskScope tasks;
  CardRef knight = unitCard("Knight").id("knight").hp(8);
  CardRef fireball = unitCard("Fireball").id("fireball").card([](CardModel& c) { c.type = "spell"; });
  int lookups = 0;
  int units = 0;
};

TEST_F(StoryGameBridgeTest, BuildingTouchesNothingAndAttachingRoutesEachHookOnceThroughTheOldHandler) {
  int oldSummons = 0;
  int oldDeaths = 0;
  int oldTurns = 0;
  manager.chainController->onUnitSummonedHook = [&](const UnitRef&, const CardRef&) { ++oldSummons; };
  manager.chainController->onUnitDiedHook = [&](const UnitRef&, const UnitRef&) { ++oldDeaths; };
  manager.turnManager->onPlayerTurnStart = [&](Player) { ++oldTurns; };
  EXPECT_FALSE(bridge->isAttached());
  EXPECT_FALSE(controller->actionExecutor().has_value());

  bridge->attach(*controller);
  EXPECT_TRUE(controller->actionExecutor().has_value());
  state().phase = GamePhase::mainPhase;
  const UnitRef unit = place(Player::player1, {5, 5}, knight, 8);
  manager.chainController->onUnitSummonedHook(unit, knight);
  manager.turnManager->onPlayerTurnStart(Player::player2);
  EXPECT_EQ(oldSummons, 1);
  EXPECT_EQ(oldTurns, 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"unitSummoned:player1:-", "turnStart:player2:-"}));

  log::ScopedCapture capture;
  bridge->attach(*controller);
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Already attached"));
  manager.turnManager->onPlayerTurnStart(Player::player1);
  EXPECT_EQ(oldTurns, 2);
  EXPECT_EQ(events().size(), 3u);

  bridge->detach();
  manager.turnManager->onPlayerTurnStart(Player::player1);
  manager.chainController->onUnitDiedHook(unit, nullptr);
  EXPECT_EQ(oldTurns, 3);
  EXPECT_EQ(oldDeaths, 1);
  EXPECT_EQ(events().size(), 3u);
}

TEST_F(StoryGameBridgeTest, ASummonDuringSetupRaisesNothing) {
  bridge->attach(*controller);
  state().phase = GamePhase::setup;
  log::ScopedCapture capture;
  bridge->notifyUnitSummoned(place(Player::player1, {5, 5}, knight, 8));
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Skipping unitSummoned during setup phase for knight"));
}

TEST_F(StoryGameBridgeTest, ADeathRaisesItsEventsAndTheScansInOrder) {
  bridge->attach(*controller);
  place(Player::player1, {5, 5}, knight, 3);
  const UnitRef dead = place(Player::player2, {1, 1}, knight, 0);
  ASSERT_TRUE(state().removeUnit(dead));
  bridge->notifyUnitDeath(dead, nullptr);
  EXPECT_EQ(events(), (std::vector<std::string>{"unitDeath:player2:-", "unitCount:player1:1", "unitCount:player2:0",
                                                "unitHpBelow:player1:3:4", "unitHpBelow:player1:3:6",
                                                "unitHpBelow:player1:3:11", "unitHpBelow:player1:3:5"}));
  const StoryGameEvent& death = controller->bufferedEvents().front();
  EXPECT_TRUE(death.data["killerUnitId"].is_null());
  EXPECT_TRUE(death.data["killerOwner"].is_null());
}

TEST_F(StoryGameBridgeTest, AChampionsScanComesBeforeTheUnitScanAndANeutralDeathRaisesNothing) {
  bridge->attach(*controller);
  const CardRef champion = unitCard("Hero").id("hero").hp(30).card([](CardModel& c) { c.type = "champion"; });
  place(Player::player1, {7, 7}, champion, 7);
  const UnitRef neutral = makeUnit(knight, "n1", std::nullopt, {2, 2});
  bridge->notifyUnitDeath(neutral, nullptr);
  EXPECT_TRUE(events().empty());

  const UnitRef killer = place(Player::player2, {9, 9}, knight, 0);
  const UnitRef dead = makeUnit(knight, "d1", Player::player1, {3, 3});
  bridge->notifyUnitDeath(dead, killer);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "unitDeath:player1:-", "unitKill:player2:-", "unitCount:player1:1", "unitCount:player2:1",
                          "championHpBelow:player1:7:11", "championHpBelow:player1:7:8", "championHpBelow:player1:7:16",
                          "championHpBelow:player1:7:23", "unitHpBelow:player1:7:11", "unitHpBelow:player1:7:16"}));
}

TEST_F(StoryGameBridgeTest, FlowChangesClampAndRaiseTheFlowScan) {
  bridge->attach(*controller);
  log::ScopedCapture capture;
  bridge->setFlow(Player::player1, 2);
  EXPECT_EQ(events(), (std::vector<std::string>{"playerFlowBelow:player1:2:3", "playerFlowBelow:player1:2:5"}));
  bridge->setFlow(Player::player2, 0);
  EXPECT_EQ(events().size(), 6u);
  bridge->setFlow(Player::player2, 99);
  EXPECT_EQ(state().getPlayerState(Player::player2).flow, 10);
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Set flow for Player.player2 to 99"));
  EXPECT_EQ(events().size(), 6u);
  bridge->addFlow(Player::player2, -20);
  EXPECT_EQ(state().getPlayerState(Player::player2).flow, 0);
  EXPECT_EQ(events().size(), 10u);
}

TEST_F(StoryGameBridgeTest, SpawnsCheckTheCardAndTheCellAndGetDistinctIds) {
  bridge->attach(*controller);
  state().phase = GamePhase::mainPhase;
  log::ScopedCapture capture;
  EXPECT_TRUE(run(bridge->spawnUnit("knight", {14, 3}, Player::player2)));
  EXPECT_TRUE(run(bridge->spawnUnit("knight", {14, 4}, Player::player2)));
  const UnitRef first = state().unitAt({14, 3});
  const UnitRef second = state().unitAt({14, 4});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->instanceId.rfind("story_player2_knight_", 0), 0u);
  EXPECT_NE(first->instanceId, second->instanceId);
  EXPECT_EQ(lookups, 1);  // the second spawn read the cache
  EXPECT_EQ(events(), (std::vector<std::string>{"unitSummoned:player2:-", "unitSummoned:player2:-"}));

  const auto unitsBefore = state().unitsById().size();
  EXPECT_FALSE(run(bridge->spawnUnit("knight", {15, 3}, Player::player1)));
  EXPECT_TRUE(capture.contains("[StoryGameBridge] ERROR: Invalid position: Position(15, 3)"));
  EXPECT_FALSE(run(bridge->spawnUnit("knight", {14, 3}, Player::player1)));
  EXPECT_TRUE(capture.contains("[StoryGameBridge] ERROR: Position already occupied: Position(14, 3)"));
  EXPECT_FALSE(run(bridge->spawnUnit("fireball", {5, 5}, Player::player1)));
  EXPECT_TRUE(capture.contains("[StoryGameBridge] ERROR: Card is not a unit: fireball"));
  EXPECT_FALSE(run(bridge->spawnUnit("ghost", {5, 5}, Player::player1)));
  EXPECT_TRUE(capture.contains("[StoryGameBridge] ERROR: Card not found: ghost"));
  EXPECT_EQ(state().unitsById().size(), unitsBefore);
}

TEST_F(StoryGameBridgeTest, UnitAndHandOperationsReportWhetherTheMatchChanged) {
  const UnitRef unit = place(Player::player1, {5, 5}, knight, 8);
  EXPECT_TRUE(run(bridge->setUnitHp({5, 5}, 99)));
  EXPECT_EQ(unit->hp, 8);
  EXPECT_TRUE(run(bridge->modifyUnitStat({5, 5}, "HP", -100)));
  EXPECT_EQ(unit->hp, 0);
  EXPECT_EQ(state().unitAt({5, 5}), unit);
  const int atk = unit->atk;
  EXPECT_FALSE(run(bridge->modifyUnitStat({5, 5}, "attack", 3)));
  EXPECT_TRUE(run(bridge->modifyUnitStat({5, 5}, "atk", 3)));
  EXPECT_EQ(unit->atk, atk + 3);
  EXPECT_FALSE(run(bridge->setUnitHp({6, 6}, 1)));
  EXPECT_FALSE(run(bridge->removeUnit({6, 6})));
  EXPECT_TRUE(run(bridge->removeUnit({5, 5})));
  EXPECT_EQ(state().unitAt({5, 5}), nullptr);

  PlayerState& side = state().getPlayerState(Player::player1);
  const auto hand = side.hand;
  log::ScopedCapture capture;
  EXPECT_FALSE(run(bridge->removeCardFromHand(Player::player1, -1)));
  EXPECT_FALSE(run(bridge->removeCardFromHand(Player::player1, static_cast<int>(hand.size()))));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(side.hand, hand);
  EXPECT_TRUE(run(bridge->removeCardFromHand(Player::player1, 0)));
  EXPECT_EQ(side.scrapPile.back(), hand.front());
  EXPECT_TRUE(run(bridge->addCardToHand(Player::player1, "knight")));
  EXPECT_EQ(side.hand.back(), knight);
  EXPECT_FALSE(run(bridge->addCardToHand(Player::player1, "ghost")));
}

TEST_F(StoryGameBridgeTest, AForcedEndOfTheBattleSaysWhichWayItWent) {
  EXPECT_EQ(bridge->forcedOutcome(), std::nullopt);
  bridge->winBattle();
  EXPECT_EQ(state().phase, GamePhase::gameOver);
  EXPECT_EQ(bridge->forcedOutcome(), StoryForcedOutcome::victory);
  bridge->loseBattle();
  EXPECT_EQ(bridge->forcedOutcome(), StoryForcedOutcome::defeat);
}

TEST_F(StoryGameBridgeTest, AStoryActionBeatActsOnTheMatchThroughTheBridge) {
  bridge->attach(*controller);
  StoryActionExecutor executor = *controller->actionExecutor();
  StoryBeat beat{.type = BeatType::action};
  beat.action = "set_flow";
  beat.actionParams = Json{{"player", "ai"}, {"value", 6}};
  EXPECT_TRUE(runToCompletion(scheduler, executor.executeFromBeat(beat)));
  EXPECT_EQ(state().getPlayerState(Player::player2).flow, 6);
  bridge.reset();
  EXPECT_FALSE(runToCompletion(scheduler, executor.executeFromBeat(beat)));
}

TEST_F(StoryGameBridgeTest, TheCastleStepFollowsTheChampionAndTheSetupEndReachesTheStoryBeforeTheGameStarts) {
  std::vector<std::string> order;
  manager.setupExecutor->onSetupComplete = [&] {
    order.push_back(controller->preCompletedActions().contains("placeCastle") ? "old:afterStory" : "old:first");
  };
  manager.turnManager->onZephynShift = [&order](bool) -> Task<void> {
    order.push_back("old:shift");
    co_return;
  };
  bridge->attach(*controller);

  manager.setupExecutor->onSetupSubPhaseChanged(SetupSubPhase::placeCastle);
  EXPECT_TRUE(events().empty());  // one turn of the event loop comes first
  scheduler.runUntilIdle();
  EXPECT_EQ(events(), std::vector<std::string>{"setupCastle:player1:-"});
  EXPECT_TRUE(controller->preCompletedActions().contains("placeChampion"));
  manager.setupExecutor->onSetupSubPhaseChanged(SetupSubPhase::complete);
  scheduler.runUntilIdle();
  EXPECT_EQ(events().size(), 1u);

  manager.setupExecutor->onSetupComplete();
  runToCompletion(scheduler, manager.turnManager->onZephynShift(false));
  EXPECT_EQ(order, (std::vector<std::string>{"old:afterStory", "old:shift"}));
  EXPECT_EQ(events().back(), "moonPhaseStart:-:-");
}

}  // namespace
}  // namespace zv
