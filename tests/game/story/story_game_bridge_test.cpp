/*
 * Drives a bridge that links a match and a story controller in both directions: match hooks become
 * story events, and story actions change the match. The fixture constructor builds the match and
 * the bridge, then SetUp() loads an episode with one battle scene and starts its playback. A test
 * typically attaches the bridge, fires a hook or calls a bridge method, and reads the result from
 * the controller's buffered events, the game state or the captured log. Time is virtual, so
 * deferred work moves forward when the test runs the scheduler.
 */
#include "game/story/story_game_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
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

// The index goes into both name and id: deckOf("a", 3) gives a0, a1 and a2. Different prefixes
// keep the two sides' cards apart.
std::vector<CardRef> deckOf(const std::string& prefix, int count) {
  std::vector<CardRef> deck;
  for (int i = 0; i < count; ++i) deck.push_back(unitCard(prefix + std::to_string(i)).id(prefix + std::to_string(i)));
  return deck;
}

// Writes down every sound the match asks for.
class RecordingSound final : public VfxSoundPort {
 public:
  // Returns no voice handle, so a caller has nothing to stop later.
  Task<std::optional<VoiceHandle>> playSfx(std::string sfxId) override {
    played.push_back(std::move(sfxId));
    co_return std::nullopt;
  }
  Task<void> stopHandle(VoiceHandle) override { co_return; }

  std::vector<std::string> played;
};

// A match on an open board, a story controller waiting in a battle scene (its screen not ready, so
// it keeps every event it hears), and a bridge between them.
class StoryGameBridgeTest : public ::testing::Test {
 protected:
  // The variables catalog is a process-wide singleton. It is reset and given an empty list here,
  // and reset again in the destructor, so that one test's variables do not leak into the next.
  StoryGameBridgeTest() {
    StoryVariablesCatalog::resetInstance();
    StoryVariablesCatalog::instance().loadFromMap(Json{{"variables", Json::array()}});
    manager.initializeGame(
        MatchSide{.champion = unitCard("Alice Champion").hp(20).hero(), .deck = deckOf("a", 10), .name = "Alice"},
        MatchSide{.champion = unitCard("Bob Champion").hp(20).hero(), .deck = deckOf("b", 10), .name = "Bob"},
        MatchSetupOptions{.customMap = true});
    // The lookup knows two ids and answers others with a null CardRef, which is how a test
    // provokes "Card not found". It counts its calls so that a test can see whether the bridge
    // used its cache.
    bridge =
        std::make_shared<StoryGameBridge>(manager, *manager.turnManager, [this](std::string cardId) -> Task<CardRef> {
          ++lookups;
          co_return cardId == "knight" ? knight : cardId == "fireball" ? fireball : CardRef();
        });
  }
  // After construction, so that a suite can give the battle scene its beats first.
  void SetUp() override {
    controller = std::make_unique<StoryController>(scheduler, StoryVariablesCatalog::instance());
    StoryScene battle{.id = "duel", .type = SceneType::battle};
    battle.battleConfig = BattleConfig{.opponent = "Rival", .battleId = "story_ep01_first_duel"};
    battle.battleBeats = battleBeats;
    controller->loadEpisode(StoryEpisode{.id = "ep01", .title = "First Light", .scenes = {std::move(battle)}});
    // Playback stays suspended in the battle scene, so it is spawned instead of awaited. Draining
    // the microtasks brings it to the point where the controller is listening for events.
    tasks.spawn(controller->startPlayback(), "bridge test playback");
    scheduler.runMicrotasks();
  }
  // The order matters: playback is cancelled while its controller still exists, then the bridge
  // and the controller go, and the catalog handed to the controller is reset last.
  ~StoryGameBridgeTest() override {
    tasks.cancelAll();
    bridge.reset();
    controller.reset();
    StoryVariablesCatalog::resetInstance();
  }

  GameState& state() { return *manager.gameState; }
  // Writes to the board directly, bypassing the bridge, so placing a unit raises no story event.
  // hp is set separately from the card's own value, so a unit can start wounded or even at 0. The
  // counter gives ids u1, u2 and so on.
  UnitRef place(Player owner, Position at, CardRef card, int hp) {
    UnitRef unit = makeUnit(std::move(card), "u" + std::to_string(++units), owner, at);
    unit->hp = hp;
    EXPECT_TRUE(state().placeUnit(unit, at));
    return unit;
  }
  // Each event as "<type>:<player>:<value>:<threshold>".
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    // Reading does not drain the buffer, so the counts that tests compare keep growing over the
    // whole test.
    for (const StoryGameEvent& event : controller->bufferedEvents()) {
      std::string text = std::string(kTriggerTypeTable.name(event.type));
      // A missing player or value prints as "-", and the threshold is added where the event
      // carries one. A unit at 3 hp checked against 4 gives "unitHpBelow:player1:3:4", while a
      // turn start gives "turnStart:player2:-".
      text += ":" + (event.player ? std::string(kPlayerTable.name(*event.player)) : std::string("-"));
      text += ":" + (event.value ? std::to_string(*event.value) : std::string("-"));
      if (event.data.contains("threshold")) text += ":" + event.data["threshold"].dump();
      out.push_back(text);
    }
    return out;
  }
  bool run(Task<bool> task) { return runToCompletion(scheduler, std::move(task)); }

  // Members initialise in declaration order, so the scheduler and the sound must stay above the
  // manager, whose initialiser uses both.
  VirtualScheduler scheduler;
  std::shared_ptr<RecordingSound> sound = std::make_shared<RecordingSound>();
  GameManager manager{scheduler, GameManagerOptions{.logSink = nullptr, .sound = sound}};
  // SetUp() copies this list into the scene, so a derived fixture must fill it in its constructor;
  // later changes do not reach the loaded episode.
  std::vector<BattleBeat> battleBeats;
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
  // The old handlers are installed before attach(), so that the bridge has something to take over
  // and pass calls on to.
  manager.chainController->onUnitSummonedHook = [&](const UnitRef&, const CardRef&) { ++oldSummons; };
  manager.chainController->onUnitDiedHook = [&](const UnitRef&, const UnitRef&) { ++oldDeaths; };
  manager.turnManager->onPlayerTurnStart = [&](Player) { ++oldTurns; };
  EXPECT_FALSE(bridge->isAttached());
  EXPECT_FALSE(controller->actionExecutor().has_value());

  bridge->attach(*controller);
  EXPECT_TRUE(controller->actionExecutor().has_value());
  // Summons are dropped during setup, so the phase has to move on before this hook can raise its
  // event.
  state().phase = GamePhase::mainPhase;
  const UnitRef unit = place(Player::player1, {5, 5}, knight, 8);
  manager.chainController->onUnitSummonedHook(unit, knight);
  manager.turnManager->onPlayerTurnStart(Player::player2);
  EXPECT_EQ(oldSummons, 1);
  EXPECT_EQ(oldTurns, 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"unitSummoned:player1:-", "turnStart:player2:-"}));

  log::ScopedCapture capture;
  // A second attach must not wrap the hooks again. If it did, the next turn start would raise two
  // events; instead the total goes from 2 to 3, and the old handler runs once more.
  bridge->attach(*controller);
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Already attached"));
  manager.turnManager->onPlayerTurnStart(Player::player1);
  EXPECT_EQ(oldTurns, 2);
  EXPECT_EQ(events().size(), 3u);

  bridge->detach();
  // After detaching, the old handlers still receive their calls while the event count stays at 3.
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
  // Calling the bridge directly shows that the phase check sits in the bridge itself and not in
  // the chain controller that owns the hook.
  bridge->notifyUnitSummoned(place(Player::player1, {5, 5}, knight, 8));
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Skipping unitSummoned during setup phase for knight"));
}

TEST_F(StoryGameBridgeTest, ADeathRaisesItsEventsAndTheScansInOrder) {
  bridge->attach(*controller);
  place(Player::player1, {5, 5}, knight, 3);
  const UnitRef dead = place(Player::player2, {1, 1}, knight, 0);
  // The unit leaves the board before the notification, so the count raised for player2 is already
  // 0.
  ASSERT_TRUE(state().removeUnit(dead));
  bridge->notifyUnitDeath(dead, nullptr);
  // The death comes first, then both sides' unit counts, then the hp scan of the survivor. At 3 hp
  // it lies below four thresholds, reported in the scan's own order and not in ascending order.
  // The last, 5, equals half the knight's 8 hp plus one. With no killer there is no unitKill
  // event.
  EXPECT_EQ(events(), (std::vector<std::string>{"unitDeath:player2:-", "unitCount:player1:1", "unitCount:player2:0",
                                                "unitHpBelow:player1:3:4", "unitHpBelow:player1:3:6",
                                                "unitHpBelow:player1:3:11", "unitHpBelow:player1:3:5"}));
  const StoryGameEvent& death = controller->bufferedEvents().front();
  // The killer keys are present and hold null when nobody made the kill.
  EXPECT_TRUE(death.data["killerUnitId"].is_null());
  EXPECT_TRUE(death.data["killerOwner"].is_null());
}

TEST_F(StoryGameBridgeTest, AChampionsScanComesBeforeTheUnitScanAndANeutralDeathRaisesNothing) {
  bridge->attach(*controller);
  const CardRef champion = unitCard("Hero").id("hero").hp(30).card([](CardModel& c) { c.type = "champion"; });
  place(Player::player1, {7, 7}, champion, 7);
  // A unit without an owner stops the notification before the scans too: the champion at 7 hp
  // would otherwise have raised threshold events here.
  const UnitRef neutral = makeUnit(knight, "n1", std::nullopt, {2, 2});
  bridge->notifyUnitDeath(neutral, nullptr);
  EXPECT_TRUE(events().empty());

  // The killer stands at 0 hp. It still counts towards player2's units, but the low-hp scan raises
  // nothing for it.
  const UnitRef killer = place(Player::player2, {9, 9}, knight, 0);
  const UnitRef dead = makeUnit(knight, "d1", Player::player1, {3, 3});
  bridge->notifyUnitDeath(dead, killer);
  // The dead unit was never placed, so the counts cover just the champion and the killer. The
  // champion is scanned twice, first as a champion and then as a unit. Its last unit threshold,
  // 16, again equals half the card's hp plus one: 30 / 2 + 1.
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
  // At 0 the scan raises four events, taking the total from 2 to 6.
  bridge->setFlow(Player::player2, 0);
  EXPECT_EQ(events().size(), 6u);
  // 99 is clamped to 10, which is below no threshold. The total stays at 6 although player1 still
  // sits at 2, so the scan covers just the side that changed. The log line keeps the requested 99,
  // not the clamped value.
  bridge->setFlow(Player::player2, 99);
  EXPECT_EQ(state().getPlayerState(Player::player2).flow, 10);
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Set flow for Player.player2 to 99"));
  EXPECT_EQ(events().size(), 6u);
  // 10 - 20 is clamped to 0, and the scan raises its four events again.
  bridge->addFlow(Player::player2, -20);
  EXPECT_EQ(state().getPlayerState(Player::player2).flow, 0);
  EXPECT_EQ(events().size(), 10u);
}

TEST_F(StoryGameBridgeTest, SpawnsCheckTheCardAndTheCellAndGetDistinctIds) {
  bridge->attach(*controller);
  state().phase = GamePhase::mainPhase;
  log::ScopedCapture capture;
  EXPECT_TRUE(run(bridge->spawnUnit("knight", {14, 3}, Player::player2)));
  // Same card and same side as the first spawn, so the two ids share their prefix and must differ
  // in what follows it.
  EXPECT_TRUE(run(bridge->spawnUnit("knight", {14, 4}, Player::player2)));
  const UnitRef first = state().unitAt({14, 3});
  const UnitRef second = state().unitAt({14, 4});
  ASSERT_TRUE(first && second);
  // rfind with start position 0 can match at the beginning alone, which makes this a starts-with
  // test.
  EXPECT_EQ(first->instanceId.rfind("story_player2_knight_", 0), 0u);
  EXPECT_NE(first->instanceId, second->instanceId);
  EXPECT_EQ(lookups, 1);  // the second spawn read the cache
  EXPECT_EQ(events(), (std::vector<std::string>{"unitSummoned:player2:-", "unitSummoned:player2:-"}));

  const auto unitsBefore = state().unitsById().size();
  // The four refusals are a cell off the board (row 14 exists, row 15 does not), an occupied cell,
  // a card that is not a unit and an unknown id. The last two aim at a free cell, so the cell
  // cannot be the cause, and none of them may leave a unit behind.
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
  // Setting hp above the card's 8 succeeds and is capped at 8.
  EXPECT_TRUE(run(bridge->setUnitHp({5, 5}, 99)));
  EXPECT_EQ(unit->hp, 8);
  // The stat name is accepted in upper case, and 8 - 100 stops at 0. Reaching 0 this way does not
  // remove the unit from the board.
  EXPECT_TRUE(run(bridge->modifyUnitStat({5, 5}, "HP", -100)));
  EXPECT_EQ(unit->hp, 0);
  EXPECT_EQ(state().unitAt({5, 5}), unit);
  const int atk = unit->atk;
  // "attack" is not a known stat name; the short form "atk" is.
  EXPECT_FALSE(run(bridge->modifyUnitStat({5, 5}, "attack", 3)));
  EXPECT_TRUE(run(bridge->modifyUnitStat({5, 5}, "atk", 3)));
  EXPECT_EQ(unit->atk, atk + 3);
  EXPECT_FALSE(run(bridge->setUnitHp({6, 6}, 1)));
  EXPECT_FALSE(run(bridge->removeUnit({6, 6})));
  EXPECT_TRUE(run(bridge->removeUnit({5, 5})));
  EXPECT_EQ(state().unitAt({5, 5}), nullptr);

  PlayerState& side = state().getPlayerState(Player::player1);
  // A copy, whereas side is a reference into the live state, so the hand can be compared before
  // and after.
  const auto hand = side.hand;
  log::ScopedCapture capture;
  EXPECT_FALSE(run(bridge->removeCardFromHand(Player::player1, -1)));
  // The hand's size is one past its last index. Like -1, it is refused without a log line and
  // leaves the hand as it was.
  EXPECT_FALSE(run(bridge->removeCardFromHand(Player::player1, static_cast<int>(hand.size()))));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(side.hand, hand);
  EXPECT_TRUE(run(bridge->removeCardFromHand(Player::player1, 0)));
  // A removed card is not lost: it goes to the end of the scrap pile.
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
  // The latest call wins: a forced defeat replaces the victory recorded before it. Neither call
  // needs the bridge to be attached.
  bridge->loseBattle();
  EXPECT_EQ(bridge->forcedOutcome(), StoryForcedOutcome::defeat);
}

TEST_F(StoryGameBridgeTest, AStoryActionBeatActsOnTheMatchThroughTheBridge) {
  bridge->attach(*controller);
  StoryActionExecutor executor = *controller->actionExecutor();
  StoryBeat beat{.type = BeatType::action};
  beat.action = "set_flow";
  // Story scripts name the sides in their own words; "ai" ends up as player2.
  beat.actionParams = Json{{"player", "ai"}, {"value", 6}};
  EXPECT_TRUE(runToCompletion(scheduler, executor.executeFromBeat(beat)));
  EXPECT_EQ(state().getPlayerState(Player::player2).flow, 6);
  // The executor was copied out of the controller and outlives the bridge. It must neither keep
  // the bridge alive nor use it once it is gone, so the same beat now reports false.
  bridge.reset();
  EXPECT_FALSE(runToCompletion(scheduler, executor.executeFromBeat(beat)));
}

TEST_F(StoryGameBridgeTest, TheCastleStepFollowsTheChampionAndTheSetupEndReachesTheStoryBeforeTheGameStarts) {
  std::vector<std::string> order;
  manager.setupExecutor->onSetupComplete = [&] {
    // Records whether the story had already been told about the castle when the old handler ran.
    // That handler is where the game goes on to start, so the story has to be informed first.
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
  // Entering the castle step implies that the champion has been placed, so that action is marked
  // as done.
  EXPECT_TRUE(controller->preCompletedActions().contains("placeChampion"));
  // The closing sub-phase raises no event of its own.
  manager.setupExecutor->onSetupSubPhaseChanged(SetupSubPhase::complete);
  scheduler.runUntilIdle();
  EXPECT_EQ(events().size(), 1u);

  manager.setupExecutor->onSetupComplete();
  runToCompletion(scheduler, manager.turnManager->onZephynShift(false));
  EXPECT_EQ(order, (std::vector<std::string>{"old:afterStory", "old:shift"}));
  EXPECT_EQ(events().back(), "moonPhaseStart:-:-");

  const auto raised = events().size();
  // The sub-phase hook can still be called after detaching. Its deferred step then finds no
  // controller, logs that and raises nothing.
  bridge->detach();
  log::ScopedCapture capture;
  manager.setupExecutor->onSetupSubPhaseChanged(SetupSubPhase::placeCastle);
  scheduler.runUntilIdle();
  EXPECT_TRUE(capture.contains("[StoryGameBridge] _completeActionThenEmit: controller is null, aborting"));
  EXPECT_EQ(events().size(), raised);
}

// An action beat that marks one tile, for telling which battle beats have played.
StoryBeat markTile(int row, int col) {
  StoryBeat beat{.type = BeatType::action};
  beat.action = "highlight_tile";
  beat.actionParams = Json{{"position", Json::array({row, col})}};
  return beat;
}

// The battle scene answers the champion's placement with beats that start after a delay, and the
// castle's placement with beats of its own; the match screen is ready, so events are handled at once.
class StoryGameBridgeSetupBeats : public StoryGameBridgeTest {
 protected:
  // Runs before SetUp(), which is when the base class copies battleBeats into the scene.
  StoryGameBridgeSetupBeats() {
    BattleBeat champion{.id = "champion", .trigger = {.type = TriggerType::setupChampion}, .beats = {markTile(1, 1)}};
    champion.delayMs = 500;
    BattleBeat castle{.id = "castle", .trigger = {.type = TriggerType::setupCastle}, .beats = {markTile(2, 2)}};
    battleBeats = {champion, castle};
  }
  void SetUp() override {
    StoryGameBridgeTest::SetUp();
    // Attaching comes before the screen is marked ready, because from then on events play their
    // beats at once and action beats need the bridge's executor.
    bridge->attach(*controller);
    controller->markBattleUiReady();
  }
  // Position of the first captured line that contains the text, or -1 if there is none.
  static std::ptrdiff_t indexOf(const log::ScopedCapture& capture, std::string_view text) {
    const auto lines = capture.texts();
    const auto it =
        std::ranges::find_if(lines, [text](const std::string& line) { return line.find(text) != std::string::npos; });
    return it == lines.end() ? -1 : it - lines.begin();
  }
};

TEST_F(StoryGameBridgeSetupBeats, TheCastleEventWaitsForTheChampionsBeatsToFinishPlaying) {
  // Starts the champion's sequence, which leaves the completer that the castle step will wait on.
  // Its beats are held back by the 500 ms delay.
  bridge->emitSetupChampionEvent();
  scheduler.runMicrotasks();
  ASSERT_TRUE(controller->sequenceCompleter().has_value());

  log::ScopedCapture capture;
  manager.setupExecutor->onSetupSubPhaseChanged(SetupSubPhase::placeCastle);
  // One millisecond short of the delay: the castle step has begun and is waiting, and no tile is
  // marked yet.
  scheduler.advanceBy(499);
  EXPECT_TRUE(capture.contains("[StoryGameBridge] sequenceCompleter exists=true, completed=false"));
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Awaiting beat sequence completion..."));
  EXPECT_TRUE(bridge->highlightedTiles().empty());
  EXPECT_FALSE(controller->storyState().triggeredBattleBeats().contains("castle"));

  // 499 + 1 = 500 ms, so the champion's beats play, the completer finishes and the castle event
  // follows.
  scheduler.advanceBy(1);
  scheduler.runUntilIdle();
  EXPECT_TRUE(controller->storyState().triggeredBattleBeats().contains("castle"));
  EXPECT_EQ(bridge->highlightedTiles(), (std::set<Position, PositionOrder>{{1, 1}, {2, 2}}));
  const auto championTile = indexOf(capture, "[StoryGameBridge] Highlighted tile at Position(1, 1)");
  const auto completed = indexOf(capture, "[StoryGameBridge] Beat sequence completed");
  const auto emitted = indexOf(capture, "[StoryGameBridge] Emitting setup sub-phase change: SetupSubPhase.placeCastle");
  const auto castleTile = indexOf(capture, "[StoryGameBridge] Highlighted tile at Position(2, 2)");
  // Checking the first index is enough. A missing later line would give -1 and break the rising
  // chain below.
  ASSERT_GE(championTile, 0);
  EXPECT_LT(championTile, completed);
  EXPECT_LT(completed, emitted);
  EXPECT_LT(emitted, castleTile);
}

TEST_F(StoryGameBridgeTest, AMoveFollowsTheMatchsMovementRules) {
  const UnitRef unit = place(Player::player1, {5, 5}, knight, 8);
  const UnitRef other = place(Player::player2, {5, 7}, knight, 8);
  log::ScopedCapture capture;
  EXPECT_TRUE(run(bridge->moveUnit({5, 5}, {5, 6})));
  EXPECT_EQ(state().unitAt({5, 6}), unit);
  EXPECT_EQ(state().unitAt({5, 5}), nullptr);
  EXPECT_EQ(unit->position, (Position{5, 6}));
  EXPECT_TRUE(unit->hasMoved);
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Moved unit from Position(5, 5) to Position(5, 6)"));

  // Dropping the success line first lets the final check show that refused moves log nothing. The
  // first refusal heads for a free neighbouring cell, so the earlier move is what blocks it.
  capture.clear();
  EXPECT_FALSE(run(bridge->moveUnit({5, 6}, {4, 6})));   // it has moved this turn
  EXPECT_FALSE(run(bridge->moveUnit({5, 7}, {5, 6})));   // onto a unit
  EXPECT_FALSE(run(bridge->moveUnit({9, 9}, {9, 10})));  // nobody there
  EXPECT_EQ(state().unitAt({5, 6}), unit);
  EXPECT_EQ(state().unitAt({5, 7}), other);
  EXPECT_FALSE(other->hasMoved);
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(StoryGameBridgeTest, ADrawTakesTheTopOfTheDeckAndAnEmptyDeckDrawsNothing) {
  PlayerState& side = state().getPlayerState(Player::player2);
  // The front of the deck is its top. It is kept here because the draw takes it out of the deck
  // and puts it at the back of the hand.
  const CardRef top = side.deck.front();
  const auto handSize = side.hand.size();
  const auto deckSize = side.deck.size();
  const int drawn = side.cardsDrawnThisTurn;
  log::ScopedCapture capture;
  EXPECT_TRUE(run(bridge->drawCard(Player::player2)));
  EXPECT_EQ(side.hand.size(), handSize + 1);
  EXPECT_EQ(side.hand.back(), top);
  EXPECT_EQ(side.deck.size(), deckSize - 1);
  EXPECT_EQ(side.cardsDrawnThisTurn, drawn + 1);
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Drew card: " + top->name));

  side.deck.clear();
  const auto hand = side.hand;
  // An empty deck reports false and leaves the hand alone, yet still writes a log line, with
  // "none" as the card.
  EXPECT_FALSE(run(bridge->drawCard(Player::player2)));
  EXPECT_EQ(side.hand, hand);
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Drew card: none"));
}

TEST_F(StoryGameBridgeTest, PlayableCardsAreMarkedOnlyOnTheirSidesMainPhaseWithinItsFlow) {
  struct Case {
    const char* name;
    GamePhase phase;
    Player current;
    int flow;
    std::set<int> marked;
  };
  // With costs 1, 3 and 5 at indexes 0, 1 and 2, a Flow of 3 marks {0, 1}: a cost equal to the
  // Flow is affordable. The Flow has to cover each card by itself, not their sum, so 5 marks the
  // whole hand.
  const Case cases[] = {
      {"its main phase", GamePhase::mainPhase, Player::player1, 3, {0, 1}},
      {"the other side's turn", GamePhase::mainPhase, Player::player2, 3, {}},
      {"another phase", GamePhase::drawPhase, Player::player1, 3, {}},
      {"no Flow", GamePhase::mainPhase, Player::player1, 0, {}},
      {"Flow for all", GamePhase::mainPhase, Player::player1, 5, {0, 1, 2}},
  };
  PlayerState& side = state().getPlayerState(Player::player1);
  side.hand = {unitCard("Spark").cost(1), unitCard("Squire").cost(3), unitCard("Giant").cost(5)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Marks outlast a call, so without this a case would inherit those of the case before it.
    bridge->clearHighlights();
    state().phase = c.phase;
    state().currentPlayer = c.current;
    side.flow = c.flow;
    log::ScopedCapture capture;
    bridge->highlightPlayableCards(Player::player1, "gold");
    EXPECT_EQ(bridge->highlightedHandCards(Player::player1), c.marked);
    EXPECT_TRUE(bridge->highlightedHandCards(Player::player2).empty());
    EXPECT_EQ(capture.count("[StoryGameBridge] Highlighted card "), c.marked.size());
    // The summary line is logged even when no card was marked.
    EXPECT_TRUE(capture.contains("[StoryGameBridge] Highlighted playable cards for Player.player1"));
  }
}

TEST_F(StoryGameBridgeTest, EndingTheTurnEndsTheMainPhaseTheLoopWaitsOn) {
  TurnManager& turns = *manager.turnManager;
  log::ScopedCapture capture;
  bridge->endTurn();  // nothing waits yet
  EXPECT_TRUE(capture.contains("[StoryGameBridge] Ended turn"));

  // Copies of a completer share one state, so completing the turn manager's copy shows up in this
  // one.
  const Completer<> wait;
  // Puts the turn manager by hand into the state of a loop that is suspended in the main phase,
  // waiting for the player.
  turns.isProcessingTurn = true;
  turns.isWaitingForPlayerAction = true;
  turns.actionCompleter = wait;
  bridge->endTurn();
  EXPECT_TRUE(wait.isCompleted());
  // No loop is running to clear this flag, so the test does it.
  turns.isProcessingTurn = false;
}

TEST_F(StoryGameBridgeTest, SoundsAndEffectsGoThroughTheMatchsPresentation) {
  bridge->attach(*controller);
  StoryActionExecutor executor = *controller->actionExecutor();
  StoryBeat beat{.type = BeatType::action};
  beat.action = "play_sound";
  beat.actionParams = Json{{"sound_id", "gong"}};
  EXPECT_TRUE(runToCompletion(scheduler, executor.executeFromBeat(beat)));
  // Without a sound_id the action still succeeds and asks for the sound "default".
  beat.actionParams = Json::object();
  EXPECT_TRUE(runToCompletion(scheduler, executor.executeFromBeat(beat)));
  EXPECT_EQ(sound->played, (std::vector<std::string>{"gong", "default"}));

  log::ScopedCapture capture;
  bridge->playEffect("Heal", std::nullopt);
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"[StoryGameBridge] Playing effect: Heal at null"});
  capture.clear();
  // An unknown effect adds a line of its own but does not stop the call, so the usual line
  // follows. The whole log is compared, which also fixes the number of lines and their order.
  bridge->playEffect("Sparkle", Position{3, 4});
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{"[StoryGameBridge] Unknown effect type: Sparkle",
                                                       "[StoryGameBridge] Playing effect: Sparkle at Position(3, 4)"}));
}

}  // namespace
}  // namespace zv
