#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "support/match_builder.h"
#include "vfx/vfx_controller.h"

namespace zv {
namespace {

using test::castleCard;
using test::unitCard;

std::vector<CardRef> clockCatalogue() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (const char* name : {"Alder", "Birch"}) cards.push_back(unitCard(name).id(std::string("hero_") + name).hero());
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(castleCard("Tower").id("castle_tower"));
  return cards;
}

// One machine of a LAN match: its match controller, the remote player controller that plays the
// other side, and what it logged.
struct ClockMachine {
  std::shared_ptr<log::CapturingSink> log = std::make_shared<log::CapturingSink>();
  std::unique_ptr<UnifiedGameController> controller;
  std::shared_ptr<RemotePlayerController> remote;
  std::vector<std::string> loopLines;
  std::vector<std::string> refusals;
  std::vector<std::string> sent;
  // Cleared: what this machine sends is lost on the way (the other machine only waits).
  bool linkCarries = true;

  GameManager& engine() const { return *controller->gameManager; }
  TurnManager& turns() const { return *controller->gameManager->turnManager; }
  GameState& match() const { return *controller->gameManager->gameState; }
  bool loopLogged(const std::string& line) const {
    return std::find(loopLines.begin(), loopLines.end(), line) != loopLines.end();
  }
  std::vector<std::string> actionLogLines() const {
    std::vector<std::string> lines;
    for (const GameAction& action : match().actionLog->actions()) lines.push_back(action.message);
    return lines;
  }
};

// A LAN host (player 1) and its joiner (player 2), each a whole match controller with a person
// playing its side, on one virtual clock and linked in memory: each action one machine sends
// reaches the other's remote player controller as wire text. Both boards hold the same three units:
// the host's Scout (fastest) and Runner, and the joiner's Guard; the battle phase the turn loop
// plays over them runs on both machines.
class OwnerBattleClockTest : public ::testing::Test {
 protected:
  OwnerBattleClockTest() {
    build(host, game_modes::lanHost("Ann", "Bob"));
    build(joiner, game_modes::lanClient("Bob", "Ann"));
    link(host, joiner);
    link(joiner, host);
    for (ClockMachine* machine : {&host, &joiner}) {
      put(*machine, Player::player1, {5, 5}, unitCard("Scout").speed(5).move(3), "scout");
      put(*machine, Player::player1, {6, 2}, unitCard("Runner").speed(3).move(3), "runner");
      put(*machine, Player::player2, {9, 9}, unitCard("Guard").speed(1).move(3), "guard");
      machine->match().phase = GamePhase::battlePhase;
      machine->turns().initializeBattlePhase();
    }
    for (ClockMachine* machine : {&host, &joiner}) tasks.spawn(machine->turns().processBattlePhaseOnly(), "battle");
    for (int step = 0; step < 100 && !host.turns().isWaitingForBattleAction; ++step) scheduler.advanceBy(100);
  }
  ~OwnerBattleClockTest() override {
    for (ClockMachine* machine : {&host, &joiner}) machine->controller->dispose();
    scheduler.runUntilIdle();
  }

  void build(ClockMachine& machine, GameModeConfig config) {
    config.customMap = true;
    const Player local = config.localPlayer;
    machine.controller = std::make_unique<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{.gameManager =
                                         GameManagerOptions{.logSink = machine.log, .sound = makeSilentVfxSound()}});
    machine.controller->randomSeed = 7;
    runToCompletion(scheduler, machine.controller->initialize(clockCatalogue()));
    ASSERT_FALSE(machine.controller->errorMessage) << *machine.controller->errorMessage;
    machine.remote =
        std::make_shared<RemotePlayerController>(machine.engine(), opponentOf(local), [](const GameMessage&) {});
    machine.remote->suppressResults = true;
    machine.remote->onActionFinished = [&machine](const GameActionMessage& action,
                                                  const std::optional<std::string>& refusal) {
      if (refusal) machine.refusals.push_back(action.action + ": " + *refusal);
    };
    machine.controller->remoteController = machine.remote;
    TurnManager& turns = machine.turns();
    turns.onLog = [&machine, loop = std::move(turns.onLog)](const std::string& line) {
      machine.loopLines.push_back(line);
      if (loop) loop(line);
    };
  }

  void link(ClockMachine& from, ClockMachine& to) {
    from.controller->onLocalAction = [&from, &to](const GameMessage& message) {
      const auto* action = message.as<GameActionMessage>();
      if (action == nullptr) return;
      from.sent.push_back(action->action);
      if (from.linkCarries) to.remote->handleGameAction(GameActionMessage::fromJson(action->toJson()));
    };
  }

  void put(ClockMachine& machine, Player owner, Position cell, CardRef card, const std::string& id) {
    auto unit = std::make_shared<UnitOnBoard>(std::move(card), id, owner, cell);
    ASSERT_TRUE(machine.match().placeUnit(unit, cell));
  }

  // Runs the clock on in small steps until both machines' loops have reached the unit's turn.
  void untilBothAct(const std::string& id) {
    for (int step = 0; step < 100 && (actingUnit(host) != id || actingUnit(joiner) != id); ++step)
      scheduler.advanceBy(10);
  }

  static UnitRef unitOf(const ClockMachine& machine, const std::string& id) { return machine.match().unitById(id); }
  static std::string actingUnit(const ClockMachine& machine) {
    const UnitRef& unit = machine.turns().currentBattleUnit;
    return unit ? unit->instanceId : std::string("none");
  }

  VirtualScheduler scheduler;
  ClockMachine host;
  ClockMachine joiner;
  TaskScope tasks;
};

TEST_F(OwnerBattleClockTest, AUnitLeftAloneWaitsOnBothMachinesWhenItsOwnersClockRunsOutAndALateMoveIsRefusedOnBoth) {
  ASSERT_EQ(actingUnit(host), "scout");
  ASSERT_EQ(actingUnit(joiner), "scout");
  ASSERT_TRUE(joiner.remote->isBattleWaitPending()) << "the joiner waits on the host's unit";

  scheduler.advanceBy(kBattleTurnLimitMs - 1);
  EXPECT_EQ(actingUnit(host), "scout");
  EXPECT_EQ(actingUnit(joiner), "scout");
  EXPECT_TRUE(host.sent.empty());

  scheduler.advanceBy(1);
  scheduler.runMicrotasks();
  EXPECT_EQ(host.sent, (std::vector<std::string>{"skip_battle"}));
  untilBothAct("runner");
  for (const ClockMachine* machine : {&host, &joiner}) {
    const std::vector<std::string> lines = machine->actionLogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Scout waits: time ran out"), 1);
    EXPECT_TRUE(machine->loopLogged("Scout waits"));
    EXPECT_EQ(actingUnit(*machine), "runner") << "both go on with the next unit";
  }
  EXPECT_EQ(host.controller->battleTurnUnit, unitOf(host, "runner"));

  // The host's player moves the Scout too late, here and as a message the joiner gets.
  const std::optional<std::string> hereRefused = host.engine().moveUnit(unitOf(host, "scout"), {5, 6});
  ASSERT_TRUE(hereRefused);
  joiner.remote->handleGameAction(GameActionMessage::move("scout", 5, 6));
  scheduler.runMicrotasks();
  EXPECT_EQ(joiner.refusals, (std::vector<std::string>{"move: " + *hereRefused}));
  for (const ClockMachine* machine : {&host, &joiner}) {
    EXPECT_EQ(unitOf(*machine, "scout")->position, (Position{5, 5}));
    EXPECT_FALSE(unitOf(*machine, "scout")->hasMoved);
    EXPECT_EQ(actingUnit(*machine), "runner") << "the late move ends nobody's turn";
  }
}

// The host's skip never reaches the joiner: the joiner waits on the host's unit for as long as it
// takes and acts for it in no way.
TEST_F(OwnerBattleClockTest, TheWaitingMachineSkipsNothingHoweverLongTheOwnerTakes) {
  host.linkCarries = false;
  for (int minute = 1; minute <= 5; ++minute) {
    scheduler.advanceBy(60'000);
    ASSERT_EQ(actingUnit(joiner), "scout") << minute << " min";
    ASSERT_TRUE(joiner.remote->isBattleWaitPending()) << minute << " min";
  }
  EXPECT_EQ(host.sent, (std::vector<std::string>{"skip_battle", "skip_battle"}))
      << "the host's clock ran out for its two units, and it went on";
  EXPECT_FALSE(joiner.loopLogged("Scout waits"));
  EXPECT_TRUE(joiner.actionLogLines().empty());
  EXPECT_TRUE(joiner.controller->remoteActingBanner) << "the joiner shows the host's unit acting";
  EXPECT_FALSE(joiner.controller->battleTurnSecondsLeft()) << "no clock runs for a unit played elsewhere";
}

// The person's own unit shows its clock for the last ten seconds only.
TEST_F(OwnerBattleClockTest, TheOwnersClockShowsTheLastTenSecondsRoundedUp) {
  EXPECT_FALSE(host.controller->battleTurnSecondsLeft());
  scheduler.advanceBy(kBattleTurnLimitMs - BattleTurnClock::kShownMs - 1);
  EXPECT_FALSE(host.controller->battleTurnSecondsLeft());
  scheduler.advanceBy(1);
  EXPECT_EQ(host.controller->battleTurnSecondsLeft(), 10);
  scheduler.advanceBy(1);
  EXPECT_EQ(host.controller->battleTurnSecondsLeft(), 10);
  scheduler.advanceBy(BattleTurnClock::kShownMs - 1'000 - 1);
  EXPECT_EQ(host.controller->battleTurnSecondsLeft(), 1);
  EXPECT_FALSE(joiner.controller->battleTurnSecondsLeft());
}

// A unit the person lets wait before the clock runs out waits once, unmarked, and its clock stops.
TEST_F(OwnerBattleClockTest, AUnitLetWaitInTimeIsNotTimedOutLater) {
  scheduler.advanceBy(10'000);
  host.controller->onWaitBattleAction();
  untilBothAct("runner");
  ASSERT_EQ(actingUnit(joiner), "runner");
  scheduler.advanceBy(kBattleTurnLimitMs - 10'000 + 1);
  for (const ClockMachine* machine : {&host, &joiner}) {
    EXPECT_TRUE(machine->loopLogged("Scout waits"));
    const std::vector<std::string> lines = machine->actionLogLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Scout waits: time ran out"), lines.end());
  }
  EXPECT_EQ(host.sent, (std::vector<std::string>{"skip_battle"}));
  EXPECT_EQ(actingUnit(host), "runner") << "the Runner's own clock has 10 s left";
}

// The host's walk reaches the joiner as it begins, not when it ends: the joiner has the unit on its
// new cell while it still walks here, and both machines end the walk alike.
TEST_F(OwnerBattleClockTest, AWalkIsSentAsItBeginsAndBothMachinesEndItAlike) {
  std::vector<std::string> splits;
  joiner.remote->onSplit = [&splits](const MatchSplit& split) { splits.push_back(split.action.action); };
  host.controller->state->toggleMoves();
  tasks.spawn(host.controller->onCellTap({5, 7}, nullptr), "walk tap");
  scheduler.runMicrotasks();
  EXPECT_EQ(host.sent, (std::vector<std::string>{"move"}));
  EXPECT_EQ(unitOf(host, "scout")->position, (Position{5, 5})) << "still walking here";
  EXPECT_EQ(unitOf(joiner, "scout")->position, (Position{5, 7}));

  untilBothAct("runner");
  EXPECT_EQ(unitOf(host, "scout")->position, (Position{5, 7}));
  EXPECT_EQ(host.sent, (std::vector<std::string>{"move", "skip_battle"})) << "nothing to attack from there";
  EXPECT_TRUE(joiner.refusals.empty());
  EXPECT_TRUE(splits.empty());
}

}  // namespace
}  // namespace zv
