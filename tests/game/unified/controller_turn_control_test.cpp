/*
 * Checks how the controller carries a match through its turns: mulligan, set-up, taps on the
 * board, battle turns, ending the turn and scenarios that open in battle. The fixture runs one
 * controller on a virtual clock with a fake screen that records errors, messages and overlays.
 * Handlers that are coroutines are spawned and run up to their first real wait, so a test can look
 * at the match in the middle of a walk or a banner before moving the clock. Some tests let the
 * turn loop run; others set the turn manager's waiting state by hand to reach a battle turn
 * directly. The last test plays a whole match by reacting to the current phase until it is over.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
#include "game/network/game_action_message.h"
#include "game/unified/unified_game_controller.h"
#include "support/fake_presenter.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::castleCard;
using test::itemCard;
using test::unitCard;

// Records the names of the sounds asked for, in order. Its tasks finish without waiting, so sound
// adds no time to the virtual clock.
class TurnControlAudio final : public MatchAudioPort {
 public:
  Task<void> playSpot(std::string spot) override {
    spots.push_back(std::move(spot));
    co_return;
  }
  Task<void> setMusicContext(std::string) override { co_return; }
  Task<void> stopMusic() override { co_return; }
  std::vector<std::string> spots;
};

// Turns a unit card into a relic. The unit's stats are removed along with the change of type, so
// the card no longer carries a unit's values.
CardRef turnControlRelic(const std::string& name) {
  return unitCard(name).id("relic_" + name).card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  });
}

// A unit that strikes with a slash of that strength.
void turnControlSlash(CardStats& stats, int strength) {
  stats.slashAtk = strength;
  stats.basicAttackManifests = {"slash"};
}

// A fixed card set: 25 units, 4 items, 2 heroes, 2 castles and 1 relic, 34 cards in all. The ids
// are stable because tests refer to them, such as unit_7 and unit_8 in the battle scenario.
std::vector<CardRef> turnControlCatalogue() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i)
    cards.push_back(
        unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)).hp(4).move(2).stats([](CardStats& stats) {
          turnControlSlash(stats, 2);
        }));
  for (int i = 0; i < 4; ++i) cards.push_back(itemCard("Item " + std::to_string(i)).id("item_" + std::to_string(i)));
  for (const char* name : {"Alder", "Birch"})
    cards.push_back(unitCard(name).id(std::string("hero_") + name).hero().hp(12).move(3).stats([](CardStats& stats) {
      turnControlSlash(stats, 3);
    }));
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(castleCard("Tower").id("castle_tower"));
  cards.push_back(turnControlRelic("Orb"));
  return cards;
}

// The person plays player 1, which leaves player 2 to the computer. Tests that put units on the
// board rely on that split of sides.
GameModeConfig turnControlHumanAgainstComputer() {
  GameModeConfig config = game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1});
  config.customMap = true;
  return config;
}

// A card whose battle ability hits one unit, paid with one discarded card.
CardRef turnControlDiscardStriker() {
  return unitCard("Striker").id("striker").card([](CardModel& card) {
    CardEffect effect;
    effect.trigger = "battle_ability";
    effect.effect = "damage_target";
    effect.intValue = 2;
    // The cost is a card and not Flow, so whether it can be paid depends on the hand at the moment
    // the ability is executed.
    effect.costConfig = EffectCost{.type = "discard_card", .amount = 1};
    card.effects.push_back(effect);
  });
}

// One initialised controller on a virtual clock, with the fake screen; the tests act only through
// the controller's handlers, as the match screen does.
class TurnControlFixture : public ::testing::Test {
 protected:
  // The screen was built on a reference to the controller, so it goes first. After dispose, the
  // scheduler runs what is still queued while the controller object is alive.
  void TearDown() override {
    screen.reset();
    if (controller) controller->dispose();
    scheduler.runUntilIdle();
  }

  // Builds, initialises and watches a match. By default it uses the whole catalogue, and overlays
  // end at once.
  UnifiedGameController& start(GameModeConfig config, std::vector<CardRef> cards = turnControlCatalogue()) {
    // A second start in one test replaces the match: the presenter of the first goes before its controller.
    screen.reset();
    if (controller) controller->dispose();
    controller = std::make_unique<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{
            .gameManager = GameManagerOptions{.logSink = logSink, .sound = makeSilentVfxSound()}, .audio = audio});
    // Set before initialize so that the match is dealt from a known seed. The networked redraw
    // test repeats the value 7 to work out the peer's hand.
    controller->randomSeed = 7;
    runToCompletion(scheduler, controller->initialize(std::move(cards)));
    EXPECT_FALSE(controller->errorMessage) << *controller->errorMessage;
    // Attached only after initialisation, so the recorded errors, messages and notifications start
    // from a match that is ready to play.
    screen = std::make_unique<test::FakePresenter>(*controller);
    // Lets most tests skip overlay times. Those that check a banner or the relic overlay switch it
    // off again after start.
    screen->endOverlaysEarly = true;
    return *controller;
  }

  // Looked up anew on each call, because a second start replaces the controller and with it the
  // match and its managers.
  GameState& match() { return *controller->gameManager->gameState; }
  TurnManager& turns() { return *controller->gameManager->turnManager; }
  GameManager& engine() { return *controller->gameManager; }

  // Starts the tap and runs only the work that is ready now. The clock does not move, so whatever
  // waits for time, such as a walk, is still under way when this returns.
  void tap(Position cell, UnitRef unit = nullptr) {
    tasks.spawn(controller->onCellTap(cell, std::move(unit)), "turn control tap");
    scheduler.runMicrotasks();
  }
  void spawn(Task<void> task) {
    tasks.spawn(std::move(task), "turn control step");
    scheduler.runMicrotasks();
  }

  // Puts a unit straight on the board, with no card played and no Flow paid. It uses EXPECT_TRUE
  // because the ASSERT macros can only be used in functions that return void.
  UnitRef put(Player owner, Position cell, CardRef card = unitCard("Knight").move(2)) {
    auto unit = std::make_shared<UnitOnBoard>(card, match().generateInstanceId("unit"), owner, cell);
    EXPECT_TRUE(match().placeUnit(unit, cell));
    return unit;
  }

  // Counts the log lines containing the text, so a test can tell something said once from
  // something repeated.
  int linesWith(const std::string& part) const {
    return static_cast<int>(std::count_if(logSink->lines.begin(), logSink->lines.end(), [&part](const auto& line) {
      return line.text.find(part) != std::string::npos;
    }));
  }

  // Past the mulligan and the set-up by taps: the person's champion and castle on their first
  // valid cells. The loop starts after the relic overlay.
  void setUpByTaps() {
    // The ASSERT checks in this helper leave only the helper when they fail; the calling test goes
    // on.
    controller->endMulliganPhase();
    ASSERT_EQ(match().phase, GamePhase::setup);
    tap(engine().getValidChampionPositions().front());
    scheduler.runMicrotasks();
    ASSERT_EQ(engine().setupSubPhase(), SetupSubPhase::placeCastle);
    // Placing the castle is the last step the person owes. It ends the set-up and starts the relic
    // overlay, and the turn loop follows that.
    tap(engine().getValidCastlePositions().front());
    scheduler.runMicrotasks();
  }

  // Declared first and so destroyed last: the controller is built on this scheduler, and the task
  // scope, declared last, goes before both.
  VirtualScheduler scheduler;
  std::shared_ptr<log::CapturingSink> logSink = std::make_shared<log::CapturingSink>();
  std::shared_ptr<TurnControlAudio> audio = std::make_shared<TurnControlAudio>();
  std::unique_ptr<UnifiedGameController> controller;
  std::unique_ptr<test::FakePresenter> screen;
  TaskScope tasks;
};

// --- The mulligan ----------------------------------------------------------------------------------

TEST_F(TurnControlFixture, KeepingAndRedrawingSendTheirChoiceAndEndTheMulligan) {
  start(turnControlHumanAgainstComputer());
  controller->endMulliganPhase();
  EXPECT_EQ(match().phase, GamePhase::setup);
  ASSERT_EQ(screen->sent.size(), 1u);
  EXPECT_EQ(screen->sent[0].at("action"), "mulligan_done");
  EXPECT_EQ(screen->sent[0].at("card_index"), 0);

  // A second match, since the mulligan of the first is already over.
  start(turnControlHumanAgainstComputer());
  const int flow = match().player1.flow;
  controller->doMulligan();
  EXPECT_EQ(match().phase, GamePhase::setup);
  ASSERT_EQ(screen->sent.size(), 1u);
  EXPECT_EQ(screen->sent[0].at("card_index"), 1);
  // A redraw costs 1 Flow and leaves a hand of 4 cards.
  EXPECT_EQ(match().player1.flow, flow - 1);
  EXPECT_EQ(match().player1.hand.size(), 4u);
  // The second redraw is refused by its own check even though the phase has moved on, and it sends
  // nothing more.
  controller->doMulligan();
  EXPECT_EQ(screen->errors, (std::vector<std::string>{"Already used mulligan"}));
  EXPECT_EQ(screen->sent.size(), 1u);
}

TEST_F(TurnControlFixture, ARedrawWithoutFlowOrUnderTheBannerDoesNothing) {
  start(turnControlHumanAgainstComputer());
  match().player1.flow = 0;
  controller->doMulligan();
  EXPECT_EQ(screen->errors, (std::vector<std::string>{"Not enough Flow (need 1)"}));
  EXPECT_EQ(match().phase, GamePhase::mulligan);

  // Now there is Flow to spare, so the announcement alone holds back both the redraw and the
  // keeping of the hand.
  match().player1.flow = 3;
  controller->announcingPhase = GamePhase::mainPhase;
  controller->doMulligan();
  controller->endMulliganPhase();
  EXPECT_EQ(match().phase, GamePhase::mulligan);
  // A blocked redraw must not use up the one the player has.
  EXPECT_FALSE(match().player1.hasUsedMulligan);
  EXPECT_TRUE(screen->sent.empty());
}

TEST_F(TurnControlFixture, ANetworkedRedrawDrawsTheHandThePeerDrawsForThatSide) {
  GameModeConfig config = game_modes::lanHost("Host", "Guest");
  config.customMap = true;
  start(config);
  // The receiving machine redraws this side from the shared seed × 31 + the side's number.
  const std::unique_ptr<GameState> peer = match().clone();
  Random peerRandom = mulliganRandom(7, Player::player1);
  // An empty result means the redraw succeeded; otherwise it would hold a reason for the refusal.
  ASSERT_EQ(peer->player1.mulligan(peerRandom), std::nullopt);
  controller->doMulligan();
  ASSERT_EQ(screen->sent.size(), 1u);
  EXPECT_EQ(screen->sent[0].at("card_index"), 1);
  std::vector<std::string> mine;
  std::vector<std::string> theirs;
  for (const CardRef& card : match().player1.hand) mine.push_back(card->id);
  for (const CardRef& card : peer->player1.hand) theirs.push_back(card->id);
  // Compares the ids in order, so the same cards drawn in a different order would fail as well.
  EXPECT_EQ(mine, theirs);
  EXPECT_EQ(match().phase, GamePhase::mulligan) << "the setup waits for the peer's choice";
}

// --- The set-up --------------------------------------------------------------------------------------

TEST_F(TurnControlFixture, TheLastCastleStartsTheLoopOnceAfterTheRelicOverlay) {
  start(turnControlHumanAgainstComputer());
  // The overlay has to last its full time here, otherwise the moment between the last castle and
  // the start of the loop could not be seen.
  screen->endOverlaysEarly = false;
  // Drops sounds from before the taps, leaving exactly one for the champion and one for the
  // castle.
  audio->spots.clear();
  setUpByTaps();
  EXPECT_EQ(audio->spots, (std::vector<std::string>{"unit_summon_white", "unit_summon_neutral"}));
  EXPECT_EQ(screen->sentActions(), (std::vector<std::string>{"mulligan_done", "place_champion", "place_castle"}));
  // Set while the loop is still waiting for the overlay. It marks the start as taken, so the later
  // calls below find it already claimed.
  EXPECT_TRUE(controller->turnProcessingStarted);
  EXPECT_TRUE(controller->relicActivationActive);
  EXPECT_FALSE(turns().isProcessingTurn) << "the loop waits for the relic overlay";
  scheduler.advanceBy(UnifiedGameController::kRelicActivationMs);
  scheduler.runMicrotasks();
  EXPECT_TRUE(turns().isProcessingTurn);
  // Neither another set-up tap nor the host's start begins a second loop or overlay.
  spawn(controller->handleSetupTap(
      engine().getValidCastlePositions().empty() ? Position{13, 7} : engine().getValidCastlePositions().front()));
  spawn(controller->startTurnProcessing());
  scheduler.advanceBy(5000);
  // Even 5000 ms after the repeated calls, the relic overlay has been shown only once.
  EXPECT_EQ(std::count(screen->shown.begin(), screen->shown.end(), "relic"), 1);
}

// --- Board tap guards --------------------------------------------------------------------------------

TEST_F(TurnControlFixture, TheFirstGuardThatAppliesDecidesATap) {
  start(turnControlHumanAgainstComputer());
  match().phase = GamePhase::mainPhase;
  const UnitRef own = put(Player::player1, {10, 7});
  const UnitRef hidden = put(Player::player2, {4, 4});
  const UnitRef fogged = put(Player::player2, {4, 9});
  // Player 1 now sees nothing. The fogged unit is put into both last-known maps below, while the
  // hidden one has neither sight nor memory to show it.
  match().visiblePositions[Player::player1].clear();
  match().lastKnownUnitStates[Player::player1].insert_or_assign(fogged->instanceId, fogged->copyForFog());
  match().lastKnownPositions[Player::player1].insert_or_assign(fogged->instanceId, fogged->position);

  // The activation overlay swallows every tap.
  controller->showActivationOverlay = true;
  tap(own->position, own);
  EXPECT_EQ(controller->state->selectedUnit(), nullptr);
  controller->showActivationOverlay = false;

  // Under the phase banner an enemy is inspected only when seen or remembered.
  controller->announcingPhase = GamePhase::mainPhase;
  // The tap passes the unit along, yet nothing may be selected: otherwise a tap would reveal a
  // unit the player cannot see.
  tap(hidden->position, hidden);
  EXPECT_EQ(controller->state->selectedUnit(), nullptr);
  tap(fogged->position, fogged);
  EXPECT_EQ(controller->state->selectedUnit(), fogged);
  EXPECT_TRUE(controller->state->isEnemy);
  controller->announcingPhase.reset();
  controller->state->clearSelection();

  // A tribute selection ignores units that are no candidates.
  controller->state->startTributeSelection(unitCard("Offering"), {own}, 1);
  tap(hidden->position, hidden);
  EXPECT_EQ(controller->state->selectedUnit(), nullptr);
  EXPECT_TRUE(controller->state->tributeCard);
  EXPECT_TRUE(controller->state->selectedTributeUnits.empty());
  tap(own->position, own);
  EXPECT_EQ(controller->state->selectedTributeUnits, (std::vector<UnitRef>{own}));
  controller->state->cancelTributeSelection();

  // Battle ability unit targeting: an empty cell cancels it.
  controller->state->startBattleAbilityUnitTargeting(own, {fogged});
  tap({7, 7});
  EXPECT_EQ(controller->state->battleAbilityUnit, nullptr);
  EXPECT_EQ(screen->errors.back(), "Battle ability cancelled");

  // With the cost popup open the tap is an ordinary one: an own unit is selected.
  controller->state->battleAbilityUnit = own;
  // A unit with a pending ability would normally make the tap a choice of target. The open cost
  // popup takes it out of that path, so the tap selects as usual.
  controller->state->abilityCostSelectionOpen = true;
  tap(own->position, own);
  EXPECT_EQ(controller->state->selectedUnit(), own);
  EXPECT_FALSE(controller->state->isEnemy);
}

// The rectangle is compared with the one last stored, not the one last reported. The 0.5 pixel
// shift is ignored and the stored right edge stays at 40. Then 41.5 is 1.5 away from it and is
// taken, although it is only 1 away from the 40.5 reported just before. That makes two
// notifications for three calls.
TEST_F(TurnControlFixture, ThePopupFollowsItsElementOnlyPastOnePixel) {
  start(turnControlHumanAgainstComputer());
  const int before = screen->notifications;
  controller->onSelectedElementPositionChanged({10, 10, 40, 40});
  controller->onSelectedElementPositionChanged({10.5, 10, 40.5, 40});
  EXPECT_EQ(controller->selectedElementRect, (ScreenRect{10, 10, 40, 40}));
  controller->onSelectedElementPositionChanged({10, 10, 41.5, 40});
  EXPECT_EQ(controller->selectedElementRect, (ScreenRect{10, 10, 41.5, 40}));
  EXPECT_EQ(screen->notifications - before, 2);
}

// --- The battle turn ---------------------------------------------------------------------------------

TEST_F(TurnControlFixture, BattleHandlersRefuseWhatTheTurnDoesNotAllow) {
  start(turnControlHumanAgainstComputer());
  match().phase = GamePhase::battlePhase;
  const UnitRef striker = put(Player::player1, {8, 7}, turnControlDiscardStriker());
  // Has the same ability as the striker, so the refusal below can only come from whose turn it is.
  const UnitRef other = put(Player::player1, {8, 9}, turnControlDiscardStriker());
  const UnitRef enemy = put(Player::player2, {7, 7});
  controller->handleBattlePhaseUnitTurn(striker);
  EXPECT_EQ(controller->battleTurnUnit, striker);
  EXPECT_EQ(controller->state->selectedUnit(), striker);

  spawn(controller->onUseBattleAbility(other));
  EXPECT_EQ(screen->errors.back(), "Not this unit's turn");

  // Paid with a card at execution: an empty hand ends the targeting there.
  match().player1.hand.clear();
  controller->state->startBattleAbilityUnitTargeting(striker, {enemy});
  spawn(controller->executeBattleAbility(enemy->position));
  EXPECT_EQ(screen->errors.back(), "No cards to discard");
  // The failed payment also closes the targeting; otherwise the next tap would still be taken as a
  // choice of target.
  EXPECT_EQ(controller->state->battleAbilityUnit, nullptr);
  EXPECT_TRUE(screen->sent.empty());
}

TEST_F(TurnControlFixture, WaitingSendsSkipBattleAndEndsTheUnitsWait) {
  start(turnControlHumanAgainstComputer());
  match().phase = GamePhase::battlePhase;
  const UnitRef unit = put(Player::player1, {8, 7});
  controller->handleBattlePhaseUnitTurn(unit);
  // No turn loop runs in this test, so the flag and the completer it would be waiting on are set
  // up by hand.
  turns().isWaitingForBattleAction = true;
  turns().battleActionCompleter.emplace();
  controller->announcingPhase = GamePhase::battlePhase;
  controller->onWaitBattleAction();
  EXPECT_TRUE(screen->sent.empty()) << "nothing under the banner";
  controller->announcingPhase.reset();
  controller->onWaitBattleAction();
  EXPECT_EQ(screen->sentActions(), (std::vector<std::string>{"skip_battle"}));
  // Completing this is what lets a waiting loop go on to the next unit. The controller and its
  // state must both forget the unit at the same time.
  EXPECT_TRUE(turns().battleActionCompleter->isCompleted());
  EXPECT_EQ(controller->battleTurnUnit, nullptr);
  EXPECT_EQ(controller->state->battleTurnUnit, nullptr);
  controller->onWaitBattleAction();
  EXPECT_EQ(screen->sent.size(), 1u) << "no battle turn runs any more";
}

// --- Ending the turn ---------------------------------------------------------------------------------

TEST_F(TurnControlFixture, AnEndOfTurnWaitsForTheBannerAndIsDroppedForAPendingPlacement) {
  // An end of turn asked for under the phase banner is queued, not lost, and a second request
  // joins the first. It takes effect once the banner is gone.
  start(turnControlHumanAgainstComputer());
  setUpByTaps();
  // Run to the person's main phase.
  for (int i = 0; i < 900 && !turns().hasActionCompleter(); ++i) scheduler.advanceBy(100);
  ASSERT_TRUE(turns().hasActionCompleter());
  ASSERT_EQ(match().currentPlayer, Player::player1);

  // Switched off only now, so the overlays on the way to the main phase end early but the banner
  // under test stays up.
  screen->endOverlaysEarly = false;
  spawn(controller->showPhaseAnnouncement(GamePhase::mainPhase));
  controller->endTurn();
  controller->endTurn();
  EXPECT_TRUE(controller->endTurnQueued);
  EXPECT_EQ(linesWith("[TurnControl] endTurn: already queued, ignoring"), 1);
  EXPECT_TRUE(turns().hasActionCompleter());
  // The queue looks at the banner at intervals, so one polling interval is added to the banner's
  // length to be sure of a look after it has closed.
  scheduler.advanceBy(UnifiedGameController::kPhaseBannerMs + UnifiedGameController::kAnimationPollMs);
  EXPECT_FALSE(controller->endTurnQueued);
  EXPECT_EQ(screen->sentActions().back(), "end_phase");
  // The main phase no longer waits for an action: the queued request really ended it.
  EXPECT_FALSE(turns().hasActionCompleter());
}

TEST_F(TurnControlFixture, AQueuedEndOfTurnMeetingAPendingPlacementIsDropped) {
  start(turnControlHumanAgainstComputer());
  match().phase = GamePhase::mainPhase;
  screen->endOverlaysEarly = false;
  spawn(controller->showPhaseAnnouncement(GamePhase::mainPhase));
  controller->endTurn();
  // Set after the end of turn was queued, so the check has to be made when the queue runs and not
  // only when endTurn is called.
  controller->pendingPlacementCard = unitCard("Summoned");
  scheduler.advanceBy(UnifiedGameController::kPhaseBannerMs + UnifiedGameController::kAnimationPollMs);
  EXPECT_FALSE(controller->endTurnQueued);
  EXPECT_TRUE(screen->sent.empty());
  EXPECT_EQ(linesWith("Queued end-turn cancelled: pending interaction still active (placement=Summoned"), 1);
}

// --- Moves -------------------------------------------------------------------------------------------

// The other machine hears of the move as the walk begins, not seconds later when it ends.
TEST_F(TurnControlFixture, AMoveIsSentAsTheWalkBegins) {
  start(turnControlHumanAgainstComputer());
  match().phase = GamePhase::battlePhase;
  const UnitRef walker = put(Player::player1, {10, 7});
  turns().currentBattleUnit = walker;
  controller->handleBattlePhaseUnitTurn(walker);
  // Puts the turn manager into the state of a loop waiting for this unit, because ending the walk
  // must be able to complete that wait.
  turns().isWaitingForBattleAction = true;
  turns().battleActionCompleter.emplace();
  // Makes the next tap on a cell a move order instead of a selection.
  controller->state->toggleMoves();
  tap({9, 7});
  EXPECT_TRUE(controller->movementAnimator->isMoving);
  EXPECT_EQ(walker->position, (Position{10, 7})) << "still walking";
  ASSERT_EQ(screen->sent.size(), 1u);
  EXPECT_EQ(screen->sent[0].at("action"), "move");
  EXPECT_EQ(screen->sent[0].at("unit_id"), walker->instanceId);
  EXPECT_EQ(screen->sent[0].at("to").at("row"), 9);
  // Plays the whole walk. The unit has nothing left to do afterwards, so its turn closes with
  // skip_battle without any further tap.
  scheduler.runUntilIdle();
  EXPECT_EQ(walker->position, (Position{9, 7}));
  EXPECT_EQ(screen->sentActions(), (std::vector<std::string>{"move", "skip_battle"}))
      << "sent once, and nothing left to do after the walk";

  // A target the unit cannot reach is refused and the tap goes on to the selection.
  const UnitRef second = put(Player::player1, {12, 3});
  turns().currentBattleUnit = second;
  controller->handleBattlePhaseUnitTurn(second);
  controller->state->toggleMoves();
  tap({2, 2});
  EXPECT_EQ(screen->errors.back(), "Cannot move there");
  // The refused cell is empty, so passing the tap on to the selection leaves nothing selected.
  EXPECT_EQ(controller->state->selectedUnit(), nullptr);
}

TEST_F(TurnControlFixture, AnAttackNamesItsManifestAndClosesThePeersOpenTurn) {
  start(turnControlHumanAgainstComputer());
  match().phase = GamePhase::battlePhase;
  const UnitRef knight = put(Player::player1, {10, 7},
                             unitCard("Knight").move(2).stats([](CardStats& stats) { turnControlSlash(stats, 3); }));
  // One enemy stands a row away, within reach of a slash, and the other three rows away, outside
  // it.
  const UnitRef near = put(Player::player2, {9, 7});
  const UnitRef far = put(Player::player2, {7, 7});
  // The units were placed directly, so vision is worked out here for the player to see the
  // targets.
  match().calculateVision(Player::player1);
  turns().currentBattleUnit = knight;
  controller->handleBattlePhaseUnitTurn(knight);
  turns().isWaitingForBattleAction = true;
  turns().battleActionCompleter.emplace();
  controller->onAttackTypeSelected("slash");

  tap(far->position, far);
  // The refusal keeps the chosen slash: the tap on the near enemy below attacks without choosing
  // it again.
  EXPECT_EQ(screen->errors.back(), "Target out of slash range");
  EXPECT_TRUE(screen->sent.empty());

  // The other machine hears of the attack as it begins, before its blow lands here.
  std::optional<int> hpWhenSent;
  // Wraps the handler already installed. The capture takes the old one before the assignment
  // replaces it, and calls it afterwards so the screen still records the message. Only the first
  // attack message stores the defender's hp.
  controller->onLocalAction = [&hpWhenSent, &near, send = controller->onLocalAction](const GameMessage& message) {
    const auto* action = message.as<GameActionMessage>();
    if (action != nullptr && action->action == "attack" && !hpWhenSent) hpWhenSent = near->hp;
    send(message);
  };
  tap(near->position, near);
  scheduler.runUntilIdle();
  // Full hp at the time of sending shows that the message left before the blow; the next check
  // shows that the blow did land.
  EXPECT_EQ(hpWhenSent, near->maxHp());
  EXPECT_LT(near->hp, near->maxHp());
  ASSERT_EQ(screen->sentActions(), (std::vector<std::string>{"attack", "skip_battle"}))
      << "the knight could still walk: the peer would keep its turn open";
  EXPECT_EQ(screen->sent[0].at("attack_type"), "slash");
  EXPECT_EQ(screen->sent[0].at("attacker_id"), knight->instanceId);
  EXPECT_EQ(screen->sent[0].at("defender_id"), near->instanceId);
  EXPECT_TRUE(turns().battleActionCompleter->isCompleted());
  EXPECT_EQ(controller->battleTurnUnit, nullptr);
}

TEST_F(TurnControlFixture, ALargeCastUnitWithoutACoveringAnchorIsRefused) {
  start(turnControlHumanAgainstComputer());
  match().phase = GamePhase::mainPhase;
  const CardRef giant = unitCard("Giant").size(2, 2);
  controller->pendingPlacementCard = giant;
  // A 2x2 unit may be placed by tapping a cell it would cover, not just its anchor. Cell (3, 3) is
  // rows away from both allowed anchors, (10, 5) and (10, 8), so neither can cover it.
  controller->state->deploymentPositions = {{10, 5}, {10, 8}};
  tap({3, 3});
  EXPECT_EQ(screen->errors.back(), "Not enough room for this unit here");
  EXPECT_EQ(controller->pendingPlacementCard, giant) << "the player may tap another cell";
  EXPECT_TRUE(screen->sent.empty());
}

// --- Scenarios that start in the battle phase ---------------------------------------------------------

TEST_F(TurnControlFixture, ABattlePhaseScenarioPlaysItsBattlePhaseOnceThenTheOrdinaryLoop) {
  ScenarioDefinition scenario{.id = "battle", .name = "Battle", .startPhase = GamePhase::battlePhase};
  // One unit for each side, taken from the catalogue by id.
  scenario.boardUnits = {{.position = {6, 6}, .cardId = "unit_7", .owner = Player::player2},
                         {.position = {9, 6}, .cardId = "unit_8", .owner = Player::player1}};
  GameModeConfig config = game_modes::scenario(std::make_shared<ScenarioDefinition>(std::move(scenario)));
  start(config);
  ASSERT_EQ(match().phase, GamePhase::battlePhase);
  std::vector<std::string> loopLines;
  const auto previousLog = turns().onLog;
  // Keeps the earlier callback and calls it after recording, so the controller still receives the
  // lines. The phase callback below is wrapped the same way.
  turns().onLog = [&loopLines, previousLog](const std::string& line) {
    loopLines.push_back(line);
    if (previousLog) previousLog(line);
  };
  const auto loopSaid = [&loopLines](const std::string& part) {
    return std::count_if(loopLines.begin(), loopLines.end(),
                         [&part](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  std::vector<GamePhase> phases;
  const auto previous = turns().onPhaseChanged;
  turns().onPhaseChanged = [&phases, previous](GamePhase phase) {
    phases.push_back(phase);
    if (previous) previous(phase);
  };
  spawn(controller->startTurnProcessing());
  // The person's units wait; everything else runs on its own.
  for (int i = 0; i < 400 && !turns().hasActionCompleter(); ++i) {
    scheduler.advanceBy(100);
    // Without this the loop would wait for good at the person's unit; the computer's unit is left
    // to act by itself.
    if (controller->battleTurnUnit && controller->battleTurnUnit->owner == Player::player1 &&
        turns().isWaitingForBattleAction)
      controller->onWaitBattleAction();
  }
  ASSERT_TRUE(turns().hasActionCompleter()) << "the ordinary loop reached the person's main phase";
  EXPECT_EQ(loopSaid("=== BATTLE PHASE (Scenario Mode) ==="), 1);
  EXPECT_EQ(loopSaid("=== BATTLE PHASE (All Units) ==="), 0);
  EXPECT_EQ(loopSaid("Battle Phase complete"), 1);
  EXPECT_GE(loopSaid("=== Draw Phase ==="), 1) << "the ordinary loop ran its cycle";
  ASSERT_FALSE(phases.empty());
  EXPECT_NE(phases.front(), GamePhase::battlePhase) << "the ordinary loop begins with a new cycle";
  // The scenario's own battle phase was already set when the match started, so it is not reported
  // as a change of phase either.
  EXPECT_EQ(std::count(phases.begin(), phases.end(), GamePhase::battlePhase), 0);
  EXPECT_EQ(match().phase, GamePhase::mainPhase);
}

// --- A whole match through the screen's handlers ---------------------------------------------------

// The person's side as a screen plays it: keep the hand, place by taps, end every main phase, and
// in battle attack what is in reach, else walk towards the enemy champion, else wait.
class TurnControlMatch : public TurnControlFixture {
 protected:
  // False when the match waits for something the person cannot give.
  bool act() {
    GameState& m = match();
    UnifiedGameController& c = *controller;
    switch (m.phase) {
      case GamePhase::mulligan:
        // Tries the redraw first. Keeping the hand is the way out if the mulligan is still open on
        // the next call, since a second redraw would be refused.
        if (!redrawn) {
          redrawn = true;
          c.doMulligan();
        } else {
          c.endMulliganPhase();
        }
        return true;
      case GamePhase::setup:
        if (engine().setupSubPhase() == SetupSubPhase::placeChampion) {
          tap(engine().getValidChampionPositions().front());
        } else if (engine().setupSubPhase() == SetupSubPhase::placeCastle) {
          tap(engine().getValidCastlePositions().front());
        } else {
          // Neither placement is asked of the person, so a tap could not move the match on.
          return false;
        }
        return true;
      case GamePhase::mainPhase:
        if (!turns().hasActionCompleter()) return false;
        c.endTurn();
        return true;
      case GamePhase::battlePhase:
        return battle();
      default:
        return false;
    }
  }

  // Plays one step of the person's battle turn. It answers false when no own unit is being waited
  // for.
  bool battle() {
    UnifiedGameController& c = *controller;
    const UnitRef unit = c.battleTurnUnit;
    if (!unit || unit->owner != Player::player1 || !turns().isWaitingForBattleAction) return false;
    // A refused tap leaves the unit's turn open: it waits then.
    if (screen->errors.size() > seenErrors) {
      seenErrors = screen->errors.size();
      c.onWaitBattleAction();
      return true;
    }
    const std::vector<UnitRef> targets = engine().getValidAttackTargets(unit);
    if (!targets.empty()) {
      // Switched on only when it is off, because toggling an open attack mode would close it and
      // the tap would no longer be an attack.
      if (!c.state->showAttacks) c.state->toggleAttacks();
      tap(targets.front()->position, targets.front());
      ++attacks;
      return true;
    }
    const std::vector<Position> moves = engine().getValidMovePositions(unit);
    const UnitRef goal = enemyChampion();
    // The list of moves is checked for being empty before min_element, whose result could not be
    // dereferenced then.
    if (!unit->hasMoved && !moves.empty() && goal) {
      const Position best =
          *std::min_element(moves.begin(), moves.end(), [&goal](const Position& a, const Position& b) {
            return a.distanceTo(goal->position) < b.distanceTo(goal->position);
          });
      // Walks only when that brings the unit strictly closer. With the champion 3 away and a best
      // cell also 3 away, it waits instead of wandering sideways.
      if (best.distanceTo(goal->position) < unit->position.distanceTo(goal->position)) {
        if (!c.state->showMoves) c.state->toggleMoves();
        tap(best);
        ++walks;
        return true;
      }
    }
    c.onWaitBattleAction();
    return true;
  }

  // Describes the state of the match for a failed check: what was done, the last error and each
  // unit with its owner, cell and hp.
  std::string summary() {
    std::string text = "attacks " + std::to_string(attacks) + ", walks " + std::to_string(walks) + ", errors " +
                       std::to_string(screen->errors.size()) +
                       (screen->errors.empty() ? std::string() : " (last: " + screen->errors.back() + ")");
    for (const UnitRef& unit : match().unitList())
      text += "; " + unit->card->name + " p" + (unit->owner == Player::player1 ? "1" : "2") + " at " +
              unit->position.toString() + " hp " + std::to_string(unit->hp);
    return text;
  }

  // Finds the champion by its hero flag among the units on the board. Without a living one the
  // result is null, and battle() then does not walk.
  UnitRef enemyChampion() {
    for (const UnitRef& unit : match().unitList())
      if (unit->owner == Player::player2 && unit->card->stats && unit->card->stats->isHeroUnit && unit->hp > 0)
        return unit;
    return nullptr;
  }

  bool redrawn = false;
  std::size_t seenErrors = 0;
  int attacks = 0;
  int walks = 0;
};

TEST_F(TurnControlMatch, APersonPlaysAMatchAgainstTheComputerToItsEndThroughTheScreensHandlers) {
  start(turnControlHumanAgainstComputer());
  // Two limits guard against a match that never ends: 4000 actions here and turn 80 in the loop.
  for (int step = 0; step < 4000 && match().phase != GamePhase::gameOver; ++step) {
    // Runs all that can go on without the person, including the computer's turns. What remains is
    // either the end of the match or a wait for the person.
    scheduler.runUntilIdle();
    // The match may have ended during that run, and act() reports a finished match as stuck.
    if (match().phase == GamePhase::gameOver) break;
    ASSERT_TRUE(act()) << "stuck in " << kGamePhaseTable.name(match().phase) << " at turn " << match().turnNumber;
    ASSERT_LT(match().turnNumber, 80) << "the match should be over by now: " << summary();
  }
  scheduler.runUntilIdle();
  EXPECT_EQ(match().phase, GamePhase::gameOver);
  EXPECT_TRUE(controller->winnerName.has_value());
  EXPECT_GT(walks + attacks, 0) << "the person's champion took part";
  const std::vector<std::string> sent = screen->sentActions();
  // The person's first act is the redraw, which is sent as mulligan_done just as keeping the hand
  // is.
  EXPECT_EQ(sent.front(), "mulligan_done");
  EXPECT_NE(std::find(sent.begin(), sent.end(), "place_castle"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "end_phase"), sent.end());
  // A match may be decided by attacks alone, so a move message is expected only if a walk was
  // ordered.
  if (walks > 0) {
    EXPECT_NE(std::find(sent.begin(), sent.end(), "move"), sent.end());
  }
}

}  // namespace
}  // namespace zv
