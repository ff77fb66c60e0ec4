/*
 * Tests the controller that stands in for a player on another machine, by handing it action
 * messages and checking the board, the log and the replies. The fixture builds a match on a
 * virtual clock and puts it by hand into a phase and a turn; a test then opens one of the
 * controller's waits (battle turn, main phase or discard), feeds it messages and runs the
 * scheduler. Messages may also come before their wait, so many cases check what is queued, in
 * which order it is replayed and which wait it ends. Replies collect in one list, and the flag of
 * a wait tells whether its coroutine has returned. Two short cases at the end cover the state
 * bridge and the bot client.
 */
#include "game/network/remote_player_controller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation_orchestrator.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/network/match_messages.h"
#include "game/network/network_game_state_bridge.h"
#include "game/orchestration/game_manager.h"
#include "game/simulation/online_bot_client.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Each case has the controller act for player 2, so a unit or turn of player 1 is what the
// refusals "Not your unit" and "Not your turn" are tested with.
constexpr Player kRemote = Player::player2;
constexpr Player kLocal = Player::player1;

// The card ids are built from the side's name and a running number, such as "Bob0" to "Bob9". They
// are therefore the same each time a side is built, which lets the mulligan test compare two
// separate games by id.
MatchSide remoteTestSide(const std::string& name) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 10; ++i)
    deck.push_back(unitCard(name + " Recruit " + std::to_string(i)).id(name + std::to_string(i)));
  return MatchSide{.champion = unitCard(name + " Champion").hp(20).hero(), .deck = std::move(deck), .name = name};
}

// A match in the remote side's main phase (player 2 to act, empty hands, Flow 10 of 10) with the
// remote player controller of player 2; the messages it sends are kept. No turn loop runs, so the
// main-phase plays are applied as they come unless a test asks for them to be held.
class RemotePlayerTest : public ::testing::Test {
 public:
  // The order matters: the game is initialized first, since that creates the state, then phase,
  // turn, hands and Flow are overwritten by hand. The fixed animation speed keeps the durations
  // constant, so a test can name exact start times. The controller comes after the forced state,
  // and vision is calculated last.
  explicit RemotePlayerTest(RemotePlayerOptions options = {.holdMainPhaseActions = false}) {
    manager = std::make_unique<GameManager>(scheduler, GameManagerOptions{.animationSpeed = fixedAnimationSpeed(1.0)});
    manager->setRandomSeed(5);
    manager->initializeGame(remoteTestSide("Alice"), remoteTestSide("Bob"), MatchSetupOptions{.customMap = true});
    GameState& match = state();
    match.phase = GamePhase::mainPhase;
    match.currentPlayer = kRemote;
    match.turnNumber = 1;
    for (Player side : {Player::player1, Player::player2}) {
      match.getPlayerState(side).hand.clear();
      match.getPlayerState(side).flow = 10;
      match.getPlayerState(side).maxFlow = 10;
    }
    // The turn manager's lines are kept because a unit that lets its turn pass shows up there as
    // "<name> waits". Tests use that line to tell a turn that was skipped from one that ended
    // after an action.
    manager->turnManager->onLog = [this](const std::string& line) { loopLines.push_back(line); };
    renewRemote(options);
    refreshVision();
  }
  // A new controller for the remote side, the old one disposed of, and nothing sent yet.
  void renewRemote(RemotePlayerOptions options = {.holdMainPhaseActions = false}) {
    // The old controller is disposed of and the scheduler run before the pointer is replaced,
    // because a coroutine still waiting holds a reference to the old object and has to return
    // while that exists. Clearing the sent messages after this also drops whatever the disposal
    // sent.
    if (remote) remote->dispose();
    scheduler.runUntilIdle();
    sent.clear();
    remote = std::make_unique<RemotePlayerController>(
        *manager, kRemote,
        [this](const GameMessage& message) { sent.push_back(GameMessage::fromJson(message.toJson())); }, options);
  }
  ~RemotePlayerTest() override {
    // The controller holds a reference to the manager, so it goes first, while the manager is
    // still whole.
    remote.reset();
    manager->dispose();
  }

  GameState& state() { return *manager->gameState; }
  PlayerState& player(Player side) { return state().getPlayerState(side); }
  void refreshVision() {
    state().calculateVision(Player::player1);
    state().calculateVision(Player::player2);
  }
  // Puts a unit straight on the board, without a summon or its cost. The id comes from the state's
  // own generator, so units with equal cards still differ. The cell must be free: a failed
  // placement is reported here. Vision is recalculated afterwards so that both sides' view takes
  // the new unit into account.
  UnitRef unit(Player owner, Position cell, CardRef card = unitCard("Soldier").atk(3).speed(3)) {
    const std::string id = state().generateInstanceId(std::string(kPlayerTable.name(owner)) + "_unit");
    UnitRef placed = makeUnit(std::move(card), id, owner, cell, UnitOptions{});
    EXPECT_TRUE(state().placeUnit(placed, cell));
    refreshVision();
    return placed;
  }
  // The battle phase at that unit's turn.
  void battleTurnOf(const UnitRef& actor) {
    // Since no turn loop runs, these three values are what makes it the unit's turn. A battle
    // action is checked against the current battle unit, so a test that moves on to another unit
    // has to call this again before it opens the next wait. The unit must have an owner, because
    // the optional is dereferenced unchecked.
    state().phase = GamePhase::battlePhase;
    state().currentPlayer = *actor->owner;
    manager->turnManager->currentBattleUnit = actor;
  }
  // Starts the battle wait for the unit; `done` is set when it ends.
  void openBattleWait(const UnitRef& actor, bool& done) {
    // The lambda has no captures and gets everything as parameters, because parameters live in the
    // coroutine frame while the lambda object is gone once this function returns. The unit is
    // passed by value and stays alive with the wait. Controller and flag are references, so both
    // must outlive the wait, which is why the flag belongs to the fixture.
    auto wait = [](RemotePlayerController& controller, UnitRef waiting, bool& flag) -> Task<void> {
      co_await controller.processRemoteBattleUnit(std::move(waiting));
      flag = true;
    };
    scope.spawn(wait(*remote, actor, done));
  }
  std::vector<const ActionResultMessage*> results() const {
    std::vector<const ActionResultMessage*> found;
    for (const MessagePtr& message : sent)
      if (const auto* result = message->as<ActionResultMessage>()) found.push_back(result);
    return found;
  }
  std::vector<std::string> resultTexts() const {
    // One text holds the action, the result and, where there is one, the reason, such as "move
    // success" or "attack invalid Not this unit's turn in battle phase". Comparing the whole list
    // checks number, order and content of the replies at once.
    std::vector<std::string> texts;
    for (const ActionResultMessage* result : results())
      texts.push_back(result->action + " " + result->result + (result->reason ? " " + *result->reason : ""));
    return texts;
  }
  int unitTurnsSent() const {
    // Counts the requests for a unit's action. A turn that finds its actions already queued sends
    // none, a turn that opens with an empty queue sends one.
    int count = 0;
    for (const MessagePtr& message : sent) count += message->as<UnitTurnMessage>() ? 1 : 0;
    return count;
  }
  bool loopLogged(const std::string& line) const {
    return std::find(loopLines.begin(), loopLines.end(), line) != loopLines.end();
  }

  VirtualScheduler scheduler;
  std::unique_ptr<GameManager> manager;
  std::unique_ptr<RemotePlayerController> remote;
  std::vector<MessagePtr> sent;
  std::vector<std::string> loopLines;
  // For the parameterized cases that must open a wait but do not look at how it ends. Their setup
  // runs in a lambda, so a local flag there would be gone while the coroutine could still write to
  // it.
  bool spareDone = false;
  // Flags a waiting coroutine sets when it ends. They live as long as the fixture: a wait still
  // open when its controller is disposed ends then, after the loop turn or the case that opened it.
  bool& doneFlag() { return doneFlags.emplace_back(false); }
  // A deque keeps references to its elements valid when another is added at the end, so a test can
  // hold several flags at once. A vector would not do: it moves its elements as it grows, and its
  // bool version has no real bool to refer to.
  std::deque<bool> doneFlags;
  // Declared last and therefore destroyed first, while the flags and the scheduler its coroutines
  // refer to still exist.
  TaskScope scope;
};

// Lets a test name just the fields it needs, for actions it does not build through one of the
// message's named factories. A field left out stays at its default, which some cases rely on, such
// as a discard with no card id.
GameActionMessage remoteAction(GameActionFields fields) { return GameActionMessage(std::move(fields)); }

// --- The battle turn ---------------------------------------------------------------------------------

TEST_F(RemotePlayerTest, AMoveAndAnAttackThatArriveEarlyAreReplayedInOrderWhenTheTurnBegins) {
  const UnitRef runner = unit(kRemote, {5, 5});
  const UnitRef target = unit(kLocal, {3, 5});
  // The order of the two is what is tested: from (5, 5) the runner is two cells from the target at
  // (3, 5), and after the walk to (4, 5) it stands next to it. No wait is open yet, so both stay
  // in the queue.
  remote->handleGameAction(GameActionMessage::move(runner->instanceId, 4, 5));
  remote->handleGameAction(GameActionMessage::attack(runner->instanceId, target->instanceId));
  scheduler.runUntilIdle();
  EXPECT_EQ(runner->position, (Position{5, 5})) << "nothing acts before the unit's turn";
  EXPECT_EQ(remote->queuedActionCount(), 2u);

  battleTurnOf(runner);
  bool& done = doneFlag();
  openBattleWait(runner, done);
  scheduler.runUntilIdle();
  EXPECT_TRUE(done) << "the attack after the walk ends the turn";
  EXPECT_EQ(runner->position, (Position{4, 5}));
  EXPECT_LT(target->hp, 10);
  // The peer is not asked for an action, because the queue already held one when the turn began.
  EXPECT_EQ(unitTurnsSent(), 0);
  EXPECT_EQ(resultTexts(), (std::vector<std::string>{"move success", "attack success"}));
  EXPECT_EQ(remote->queuedActionCount(), 0u);
}

TEST_F(RemotePlayerTest, TwoQueuedAttacksEndOneTurnEachAndTheSecondWaitsForTheNextUnit) {
  const UnitRef first = unit(kRemote, {4, 6});
  const UnitRef second = unit(kRemote, {3, 7});
  const UnitRef target = unit(kLocal, {3, 6}, unitCard("Wall of Flesh").hp(30));
  // Both units count as having moved, so an attack is the last thing either can do and ends the
  // turn at once. With the walk still to come the turn would stay open after the attack, and the
  // second message would be read within the first unit's turn.
  first->hasMoved = true;
  second->hasMoved = true;
  remote->handleGameAction(GameActionMessage::attack(first->instanceId, target->instanceId));
  remote->handleGameAction(GameActionMessage::attack(second->instanceId, target->instanceId));
  battleTurnOf(first);
  bool& firstDone = doneFlag();
  openBattleWait(first, firstDone);
  scheduler.runUntilIdle();
  EXPECT_TRUE(firstDone);
  // The first wait takes only what it needs to end. The attack of the second unit stays queued for
  // that unit's own turn instead of being refused as out of turn.
  EXPECT_EQ(remote->queuedActionCount(), 1u);
}

// The unit's clock runs on its owner's machine: this one waits for as long as it takes, and only
// the owner's "skip_battle" (marked when its clock ran out) ends the turn.
TEST_F(RemotePlayerTest, ASilentTurnIsNeverSkippedHereAndEndsWithTheOwnersTimedOutSkip) {
  // The log is installed first because the test also checks that nothing is recorded while the
  // turn is silent.
  state().actionLog = std::make_shared<GameActionLog>();
  const UnitRef idle = unit(kRemote, {5, 5}, unitCard("Sleeper"));
  battleTurnOf(idle);
  bool& done = doneFlag();
  openBattleWait(idle, done);
  EXPECT_EQ(unitTurnsSent(), 1) << "the peer is asked for the unit's action";
  // 5 * 60'000 = 300,000 on the virtual clock pass with no message. A timeout on this side within
  // that span would end the wait or log a "waits" line.
  scheduler.advanceBy(5 * 60'000);
  EXPECT_FALSE(done);
  EXPECT_FALSE(loopLogged("Sleeper waits"));
  EXPECT_EQ(state().actionLog->size(), 0u);

  // The marked skip leaves two traces: the plain line "Sleeper waits" from the turn manager and an
  // entry in the action log that adds the reason, "time ran out".
  remote->handleGameAction(remoteAction({.action = "skip_battle", .unitId = idle->instanceId, .timedOut = true}));
  scheduler.runMicrotasks();
  EXPECT_TRUE(done);
  EXPECT_TRUE(loopLogged("Sleeper waits"));
  ASSERT_EQ(state().actionLog->size(), 1u);
  EXPECT_EQ(state().actionLog->actions()[0].message, "Sleeper waits: time ran out");
}

// After the owner's clock let the unit wait, a move the owner's machine would refuse too arrives
// late: it is refused here as well and does not act for the next unit.
TEST_F(RemotePlayerTest, AMoveAfterTheTimedOutSkipIsRefusedAndTheNextUnitWaitsForItsOwnAction) {
  const UnitRef idle = unit(kRemote, {5, 5}, unitCard("Sleeper"));
  const UnitRef next = unit(kRemote, {4, 7}, unitCard("Runner"));
  battleTurnOf(idle);
  bool& idleDone = doneFlag();
  openBattleWait(idle, idleDone);
  remote->handleGameAction(remoteAction({.action = "skip_battle", .unitId = idle->instanceId, .timedOut = true}));
  scheduler.runMicrotasks();
  ASSERT_TRUE(idleDone);

  // Sent when the wait of the idle unit is over and that of the next one not yet open. When it is
  // answered the turn belongs to the next unit, hence the reason given; the message is used up and
  // does not count as the next unit's action.
  remote->handleGameAction(GameActionMessage::move(idle->instanceId, 5, 6));
  battleTurnOf(next);
  bool& nextDone = doneFlag();
  openBattleWait(next, nextDone);
  scheduler.runUntilIdle();
  EXPECT_EQ(idle->position, (Position{5, 5}));
  EXPECT_EQ(resultTexts(), (std::vector<std::string>{"move invalid Not this unit's turn in battle phase"}));
  EXPECT_FALSE(nextDone) << "the next unit waits for its own action";

  // This skip names no unit, so it goes to the one whose turn is open, here the runner.
  remote->handleGameAction(remoteAction({.action = "skip_battle"}));
  scheduler.runMicrotasks();
  EXPECT_TRUE(nextDone);
  EXPECT_TRUE(loopLogged("Runner waits"));
}

TEST_F(RemotePlayerTest, AnAttackByAnotherRemoteUnitIsRefusedAndChangesNothing) {
  const UnitRef acting = unit(kRemote, {5, 5});
  const UnitRef other = unit(kRemote, {4, 7});
  const UnitRef target = unit(kLocal, {3, 7});
  battleTurnOf(acting);
  bool& done = doneFlag();
  openBattleWait(acting, done);
  // Taken after the wait is open, so only what the refused message does could change it. Comparing
  // fingerprints covers the state as a whole rather than a few chosen fields.
  const std::uint64_t before = state().fingerprint();
  remote->handleGameAction(GameActionMessage::attack(other->instanceId, target->instanceId));
  scheduler.runMicrotasks();
  EXPECT_EQ(resultTexts(), (std::vector<std::string>{"attack invalid Not this unit's turn in battle phase"}));
  EXPECT_EQ(state().fingerprint(), before);
  EXPECT_FALSE(done) << "nothing is forced: the acting unit's turn stays open";
}

// The refusals of actions the remote player may not take, each with nothing changed.
struct ActorCase {
  std::string name;
  std::function<GameActionMessage(RemotePlayerTest&)> message;
  std::string reason;
  friend void PrintTo(const ActorCase& c, std::ostream* out) { *out << c.name; }
};

// The case functions are plain lambdas that get the base fixture by reference, which is why they
// can use only its public members.
class RemotePlayerActorTest : public RemotePlayerTest, public ::testing::WithParamInterface<ActorCase> {};

TEST_P(RemotePlayerActorTest, IsRefusedWithNothingChanged) {
  // The message has to be built before the fingerprint is taken, because building it also places
  // units, fills hands and changes the turn.
  const GameActionMessage message = GetParam().message(*this);
  const std::uint64_t before = state().fingerprint();
  remote->handleGameAction(message);
  scheduler.runUntilIdle();
  EXPECT_EQ(resultTexts(), (std::vector<std::string>{message.action + " invalid " + GetParam().reason}));
  EXPECT_EQ(state().fingerprint(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Actors, RemotePlayerActorTest,
    ::testing::Values(ActorCase{"AMoveOfALocalUnit",
                                [](RemotePlayerTest& t) {
                                  // The local unit is the acting unit and its wait is open, so the
                                  // move comes neither too early nor out of turn. Ownership is the
                                  // one thing left to refuse it for.
                                  const UnitRef mine = t.unit(kLocal, {12, 7});
                                  t.battleTurnOf(mine);
                                  t.openBattleWait(mine, t.spareDone);
                                  return GameActionMessage::move(mine->instanceId, 11, 7);
                                },
                                "Not your unit"},
                      ActorCase{"ASummonOnTheLocalTurn",
                                [](RemotePlayerTest& t) {
                                  t.state().currentPlayer = kLocal;
                                  t.player(kRemote).hand.push_back(unitCard("Squire").id("squire"));
                                  return GameActionMessage::summon("squire", 0, 1, 7);
                                },
                                "Not your turn"},
                      ActorCase{"ASocketOutsideTheMainPhase",
                                [](RemotePlayerTest& t) {
                                  t.state().phase = GamePhase::endPhase;
                                  t.player(kRemote).hand.push_back(
                                      unitCard("Rune").id("rune").card([](CardModel& card) { card.type = "socket"; }));
                                  return GameActionMessage::socket("rune", 0, false, 0);
                                },
                                "Can only socket cards during Main Phase"},
                      ActorCase{"ASocketOnTheLocalTurn",
                                [](RemotePlayerTest& t) {
                                  t.state().currentPlayer = kLocal;
                                  t.player(kRemote).hand.push_back(
                                      unitCard("Rune").id("rune").card([](CardModel& card) { card.type = "socket"; }));
                                  return GameActionMessage::socket("rune", 0, false, 0);
                                },
                                "Not your turn"},
                      ActorCase{"ACastFromASocketOnTheLocalTurn",
                                [](RemotePlayerTest& t) {
                                  t.state().currentPlayer = kLocal;
                                  const CardRef rune =
                                      unitCard("Rune").id("rune").card([](CardModel& card) { card.type = "socket"; });
                                  t.player(kRemote).hand.push_back(rune);
                                  // The turn goes to the remote side while the card is laid in its
                                  // slot and back to the local side afterwards, so the cast itself
                                  // is the only step that comes on the wrong turn.
                                  t.state().currentPlayer = kRemote;
                                  EXPECT_TRUE(t.player(kRemote).socketCard(rune, 2, 1, false));
                                  t.state().currentPlayer = kLocal;
                                  return GameActionMessage(
                                      {.action = "cast_from_socket", .slotIndex = 2, .cardId = "rune"});
                                },
                                "Not your turn"},
                      ActorCase{"ADemolitionOfALocalWallFoundByItsCell",
                                [](RemotePlayerTest& t) {
                                  const CardRef wall = unitCard("Wall").id("token_wall").move(0).structure();
                                  t.unit(kLocal, {3, 3}, wall);
                                  // The id matches no unit here, so the wall is looked up by its
                                  // cell. The owner check still applies to a wall found that way,
                                  // and this one belongs to the local side.
                                  return GameActionMessage({.action = "demolish_wall",
                                                            .position = WirePosition(3, 3),
                                                            .unitId = "unknown_wall"});
                                },
                                "Not your unit"}),
    [](const ::testing::TestParamInfo<ActorCase>& info) { return info.param.name; });

// A refused battle action leaves the unit's turn open for its owner, who acts again or lets it wait.
TEST_F(RemotePlayerTest, ARefusedBattleActionIsAnsweredInvalidAndLeavesTheTurnOpen) {
  const UnitRef plain = unit(kRemote, {5, 5}, unitCard("Plain"));
  const UnitRef target = unit(kLocal, {5, 6});
  battleTurnOf(plain);
  bool& done = doneFlag();
  openBattleWait(plain, done);
  // In order: an ability from a unit whose card was given none, an ability from an unknown unit,
  // an attack by an unknown unit and an attack on one. All four go into the same open wait, so
  // four replies also show that no refusal ended it.
  const std::vector<GameActionMessage> refused{
      remoteAction({.action = "battle_ability", .unitId = plain->instanceId}),
      remoteAction({.action = "battle_ability", .unitId = "gone_unit"}),
      GameActionMessage::attack("gone_unit", target->instanceId),
      GameActionMessage::attack(plain->instanceId, "gone_unit"),
  };
  for (const GameActionMessage& message : refused) remote->handleGameAction(message);
  scheduler.runUntilIdle();
  ASSERT_EQ(results().size(), refused.size());
  for (const ActionResultMessage* result : results()) EXPECT_EQ(result->result, "invalid") << result->action;
  EXPECT_FALSE(done);
  EXPECT_FALSE(loopLogged("Plain waits"));
  EXPECT_EQ(target->hp, target->maxHp()) << "nothing changed";

  remote->handleGameAction(remoteAction({.action = "skip_battle"}));
  scheduler.runMicrotasks();
  EXPECT_TRUE(done);
  EXPECT_TRUE(loopLogged("Plain waits"));
}

// Hit and run: after an attack the unit's turn stays open while it may still walk.
TEST_F(RemotePlayerTest, AfterAnAttackTheUnitsWalkLandsInItsTurn) {
  // The range of 2 is just enough for the walk from (4, 5) to (6, 5). The raider has not moved
  // before it attacks, and that keeps its turn open.
  const UnitRef raider = unit(kRemote, {4, 5}, unitCard("Raider").move(2));
  const UnitRef target = unit(kLocal, {3, 5}, unitCard("Post").hp(30));
  battleTurnOf(raider);
  bool& done = doneFlag();
  openBattleWait(raider, done);
  remote->handleGameAction(GameActionMessage::attack(raider->instanceId, target->instanceId));
  // Running the microtasks is enough to apply the attack, and the flag is checked before the walk
  // is sent. Otherwise a turn that had ended with the attack would go unnoticed.
  scheduler.runMicrotasks();
  EXPECT_FALSE(done);
  remote->handleGameAction(GameActionMessage::move(raider->instanceId, 6, 5));
  scheduler.runUntilIdle();
  EXPECT_TRUE(done);
  EXPECT_EQ(raider->position, (Position{6, 5}));
  // No "waits" line is written, because the unit acted and its turn ended with the walk.
  EXPECT_FALSE(loopLogged("Raider waits"));
}

TEST_F(RemotePlayerTest, AfterAnAttackASkipOrAnyOtherMessageClosesTheTurnWithoutAWait) {
  // Both messages are handed over without running the scheduler in between, so the closing one
  // arrives while the walk is still open to the raider. Either closes the turn: the raider stays
  // at (4, 5) and is not logged as waiting, since it has attacked.
  for (const std::string closing : {"skip_battle", "end_phase"}) {
    const UnitRef raider = unit(kRemote, {4, 5}, unitCard("Raider").move(2));
    const UnitRef target = unit(kLocal, {3, 5}, unitCard("Post").hp(30));
    battleTurnOf(raider);
    bool& done = doneFlag();
    openBattleWait(raider, done);
    remote->handleGameAction(GameActionMessage::attack(raider->instanceId, target->instanceId));
    remote->handleGameAction(remoteAction({.action = closing}));
    scheduler.runUntilIdle();
    EXPECT_TRUE(done) << closing;
    EXPECT_EQ(raider->position, (Position{4, 5})) << closing;
    EXPECT_FALSE(loopLogged("Raider waits")) << closing;
    // The next round places its units on the same two cells, so these have to be free again.
    state().removeUnit(raider);
    state().removeUnit(target);
  }
}

// --- Sockets -------------------------------------------------------------------------------------------

// A continuous socket of cost 3 that gives the side's units 2 ATK while it lies face up.
CardRef remoteWarBanner() {
  // Each call builds a new card with the same id, which gives a test two copies that are distinct
  // objects. The unit stats are removed because a socket card does not fight, and the one-shot
  // flag is off so that the passive effect lasts while the card lies face up.
  return unitCard("War Banner").id("banner").cost(3).card([](CardModel& card) {
    card.type = "socket";
    card.stats.reset();
    card.socketConfig = ZephynSocketConfig{.oneShot = false};
    card.effects = {CardEffect{.trigger = "passive",
                               .effect = "modify_stat",
                               .target = "all_friendly_non_structures",
                               .value = 2,
                               .stat = "atk"}};
  });
}

// The sender turns a continuous card already in its slot face up with no hand index.
TEST_F(RemotePlayerTest, AContinuousSocketTurnedFaceUpInItsSlotIsPaidForAndReachesTheUnits) {
  const UnitRef soldier = unit(kRemote, {2, 5});
  const CardRef banner = remoteWarBanner();
  // The hand gets a second copy with the same id. It shows that a flip works on the card in the
  // slot and does not play the copy from the hand, which a lookup by id alone would find.
  player(kRemote).hand = {banner, remoteWarBanner()};
  ASSERT_TRUE(player(kRemote).socketCard(banner, 1, 1, false));
  ASSERT_FALSE(player(kRemote).socketSlots[1]->isFaceUp);

  // The hand index -1 marks the card as lying in the slot already, so the slot number, 1, says
  // which card is meant. The price is paid at this point and not when the card was laid face down:
  // 10 - 3 = 7 Flow remain.
  remote->handleGameAction(GameActionMessage::socket("banner", -1, true, 1));
  scheduler.runUntilIdle();
  EXPECT_EQ(resultTexts(), (std::vector<std::string>{"socket success"}));
  EXPECT_TRUE(player(kRemote).socketSlots[1]->isFaceUp);
  EXPECT_EQ(player(kRemote).flow, 7);
  EXPECT_EQ(player(kRemote).hand.size(), 1u) << "the copy in the hand stays there";
  // The gain is kept under the socket source of the unit's bonuses, apart from the card's own
  // attack value.
  EXPECT_EQ(soldier->bonuses[BonusSource::socket].atk, 2);
}

TEST_F(RemotePlayerTest, ASocketFlipThatTheSlotOrTheFlowDoesNotAllowIsRefusedWithNothingChanged) {
  struct Case {
    const char* name;
    std::function<void(RemotePlayerTest&)> arrange;
    GameActionMessage message;
    std::string reason;
  };
  // The cases start from the banner lying face down in slot 1 with 10 Flow. Slot 9 gets the same
  // answer as an empty slot, so an index from the wire that is out of range is refused and not
  // used to read the slots. With 2 Flow against a cost of 3 the flip is refused before anything is
  // paid.
  const std::vector<Case> cases = {
      {"an empty slot", [](RemotePlayerTest&) {}, GameActionMessage::socket("banner", -1, true, 0),
       "No card in that socket"},
      {"another card in the slot", [](RemotePlayerTest&) {}, GameActionMessage::socket("other", -1, true, 1),
       "No card in that socket"},
      {"a slot past the last", [](RemotePlayerTest&) {}, GameActionMessage::socket("banner", -1, true, 9),
       "No card in that socket"},
      {"a card already face up", [](RemotePlayerTest& t) { t.player(kRemote).socketSlots[1]->isFaceUp = true; },
       GameActionMessage::socket("banner", -1, true, 1), "War Banner is already active"},
      {"too little Flow", [](RemotePlayerTest& t) { t.player(kRemote).flow = 2; },
       GameActionMessage::socket("banner", -1, true, 1), "Not enough Flow (need 3)"},
      {"the local side's turn", [](RemotePlayerTest& t) { t.state().currentPlayer = kLocal; },
       GameActionMessage::socket("banner", -1, true, 1), "Not your turn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything an earlier case may have changed is put back here: replies, turn, Flow, slots and
    // hand. This comes before the case's own change, and the fingerprint after it.
    sent.clear();
    state().currentPlayer = kRemote;
    player(kRemote).flow = 10;
    player(kRemote).socketSlots = {};
    const CardRef banner = remoteWarBanner();
    player(kRemote).hand = {banner};
    ASSERT_TRUE(player(kRemote).socketCard(banner, 1, 1, false));
    c.arrange(*this);
    const std::uint64_t before = state().fingerprint();
    remote->handleGameAction(c.message);
    scheduler.runUntilIdle();
    EXPECT_EQ(resultTexts(), (std::vector<std::string>{"socket invalid " + c.reason}));
    EXPECT_EQ(state().fingerprint(), before);
  }
}

// --- Lookups and results --------------------------------------------------------------------------------

// A card is found by the id the sender named, and by its index only when it named none: a hand
// without that id has no card to play, whatever lies at the index.
TEST_F(RemotePlayerTest, FindsAHandCardByItsIdAndByAnIndexOnlyWhenNoIdIsNamed) {
  const CardRef a = unitCard("A").id("a");
  const CardRef b = unitCard("B").id("b");
  player(kRemote).hand = {a, b};
  // A reference to the player's state, not a copy of the cards, so the lookups further down see
  // the hand that is assigned later.
  const PlayerState& hand = player(kRemote);
  // The id wins over the index: index 0 holds "a", yet "b" is returned.
  EXPECT_EQ(remote->_findCardInHand(hand, "b", 0), b);
  EXPECT_EQ(remote->_findCardInHand(hand, "zzz", 0), nullptr) << "never the card at the index instead";
  EXPECT_EQ(remote->_findCardInHand(hand, std::nullopt, 1), b);
  EXPECT_EQ(remote->_findCardInHand(hand, "zzz", -1), nullptr);
  EXPECT_EQ(remote->_findCardInHand(hand, "zzz", 2), nullptr);
  EXPECT_EQ(remote->_findCardInHand(hand, std::nullopt, std::nullopt), nullptr);

  // Of two copies, the one at the sender's index: the sender's hand and this one keep one order.
  const CardRef secondA = unitCard("A").id("a");
  player(kRemote).hand = {a, b, secondA};
  // The index serves only to choose between copies. At index 2 lies a card with the id "a", so
  // that very copy is returned; at index 1 lies "b", so the index is ignored and the first "a" is
  // taken.
  EXPECT_EQ(remote->_findCardInHand(hand, "a", 2), secondA);
  EXPECT_EQ(remote->_findCardInHand(hand, "a", 1), a) << "the index names another card: the first copy";
  EXPECT_EQ(remote->_findCardInHand(hand, "a", std::nullopt), a);

  // A summon of a card this hand does not hold is refused, and the hand keeps every card.
  remote->handleGameAction(GameActionMessage::summon("zzz", 0, 7, 7));
  scheduler.runUntilIdle();
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0]->reason, "Card not found in hand (index: 0, id: zzz)");
  EXPECT_EQ(player(kRemote).hand, (std::vector<CardRef>{a, b, secondA}));
}

Task<void> remoteDiscard(RemotePlayerController& controller, int count, bool& done) {
  // The flag is set only once the controller's wait returns, so it stays false for as long as no
  // discard has been accepted.
  co_await controller.processRemoteDiscard(count);
  done = true;
}

// The other machine's player chooses its discard over the hand limit: a discard waits until this
// machine's turn loop asks for one, takes exactly the cards at the indices it names (of two copies,
// the one the sender chose), and the wait ends only with a discard that was taken.
TEST_F(RemotePlayerTest, ADiscardIsTakenOnlyWhenAskedAndOnlyAsTheSenderChoseIt) {
  const CardRef a = unitCard("A").id("a");
  const CardRef b = unitCard("B").id("b");
  const CardRef c = unitCard("C").id("c");
  // Wraps the list in an optional, since a discard without indices is a case of its own and not
  // the same as one with an empty list.
  const auto indices = [](std::vector<std::int64_t> named) { return std::optional(std::move(named)); };
  struct Case {
    const char* name;
    std::vector<CardRef> hand;
    int asked;
    GameActionFields discard;
    std::optional<std::string> refusal;
    std::vector<CardRef> kept;
  };
  // Ids and indices are paired by position: "c,a" with {2, 1} means c at 2 and a at 1 of {b, a,
  // c}, which leaves {b}. Both a's in a hand are the same object, so only the order shows which
  // went: {a, b} if the one at index 2 was taken, {b, a} if the first was. With {0, 1} the first
  // pair fails, as b lies at 0. With "c,c" the one c cannot be used twice. A refused discard takes
  // no card at all.
  const Case cases[] = {
      {"the chosen cards by index",
       {b, a, c},
       2,
       {.action = "discard", .cardId = "c,a", .discardedCardIndices = indices({2, 1})},
       std::nullopt,
       {b}},
      {"the newer of two copies",
       {a, b, a},
       1,
       {.action = "discard", .cardId = "a", .discardedCardIndices = indices({2})},
       std::nullopt,
       {a, b}},
      {"without indices the first copies", {a, b, a}, 1, {.action = "discard", .cardId = "a"}, std::nullopt, {b, a}},
      {"more cards than asked",
       {b, a, c},
       2,
       {.action = "discard", .cardId = "a,b,c"},
       "Discard 2 cards, not 3",
       {b, a, c}},
      {"an index whose card is another",
       {b, a, c},
       2,
       {.action = "discard", .cardId = "c,a", .discardedCardIndices = indices({0, 1})},
       "Card not in hand: c",
       {b, a, c}},
      {"one card twice",
       {b, a, c},
       2,
       {.action = "discard", .cardId = "c,c", .discardedCardIndices = indices({2, 2})},
       "Card not in hand: c",
       {b, a, c}},
      {"no cards named", {b, a, c}, 2, {.action = "discard"}, "Missing cardId for discard", {b, a, c}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A refused case leaves its wait open with the count still pending. A new controller ends that
    // wait and empties the list of replies, so each case can expect exactly one.
    renewRemote();
    player(kRemote).hand = test.hand;
    player(kRemote).scrapPile.clear();
    // Sent before the turn loop asks: it waits.
    remote->handleGameAction(remoteAction(test.discard));
    scheduler.runUntilIdle();
    EXPECT_TRUE(results().empty()) << "nothing taken before the turn loop asks";
    bool& done = doneFlag();
    scope.spawn(remoteDiscard(*remote, test.asked, done));
    scheduler.runUntilIdle();
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(results()[0]->isInvalid(), test.refusal.has_value());
    EXPECT_EQ(results()[0]->reason, test.refusal);
    EXPECT_EQ(done, !test.refusal) << "only a taken discard ends the wait";
    EXPECT_EQ(player(kRemote).hand, test.kept);
    // After a refusal the number asked for is still pending, so the sender can choose again. A
    // discard that was taken clears it.
    EXPECT_EQ(remote->pendingDiscardCount(), test.refusal ? std::optional<int>(test.asked) : std::nullopt);
  }
}

TEST_F(RemotePlayerTest, WithResultsSuppressedARefusalSendsNothingAndIsLogged) {
  log::ScopedCapture capture;
  remote->suppressResults = true;
  bool& done = doneFlag();
  // The wait is opened first, because a discard nobody has asked for is held back and would
  // neither be refused nor logged.
  scope.spawn(remoteDiscard(*remote, 1, done));
  remote->handleGameAction(remoteAction({.action = "discard"}));
  scheduler.runUntilIdle();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(capture.contains("[RemotePlayer] Action error (suppressed): Missing cardId for discard"));
  EXPECT_FALSE(done);
}

// The message is dealt with inside the call, so the scheduler need not run. No "invalid" reply
// goes out either, which sets an unknown action apart from a known one that is refused.
TEST_F(RemotePlayerTest, AnUnknownActionIsLoggedAndAnsweredWithNothing) {
  log::ScopedCapture capture;
  remote->handleGameAction(remoteAction({.action = "teleport"}));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(capture.contains("[RemotePlayer] Unknown action: teleport"));
}

// --- The main phase and the queue ---------------------------------------------------------------------------

Task<void> remoteMainPhase(RemotePlayerController& controller, bool& done) {
  // Returns when the remote side's main phase is over, so the flag shows whether an end of the
  // phase has been applied.
  co_await controller.processRemoteMainPhase();
  done = true;
}

TEST_F(RemotePlayerTest, AnEarlyEndPhaseEndsTheNextMainPhaseAtOnceAndOnlyThatOne) {
  remote->handleGameAction(GameActionMessage::endPhase());
  EXPECT_TRUE(remote->isEndPhasePending());
  bool& first = doneFlag();
  scope.spawn(remoteMainPhase(*remote, first));
  scheduler.runMicrotasks();
  EXPECT_TRUE(first);
  // The early message was used up by the first phase. The second one must stay open until a
  // message of its own arrives, or one early end would cut short every later turn.
  bool& second = doneFlag();
  scope.spawn(remoteMainPhase(*remote, second));
  scheduler.runUntilIdle();
  EXPECT_FALSE(second);
  remote->handleGameAction(GameActionMessage::endPhase());
  scheduler.runMicrotasks();
  EXPECT_TRUE(second);
}

// A burst (a rejoin's replay) brings the end of a main phase while this machine still plays the turn
// before it: the end of the phase is reported once it has ended that phase, after what this machine
// did meanwhile, with the fingerprint at the point its sender stamped, the start of that phase.
TEST_F(RemotePlayerTest, AnEarlyEndPhaseIsReportedWhenItEndsItsPhaseWithTheFingerprintThere) {
  using Finished = std::vector<std::pair<std::string, std::optional<std::uint64_t>>>;
  Finished finished;
  // Records the settled fingerprint at the moment of the report, so the test sees both when the
  // end of the phase is reported and which state it is tied to.
  remote->onActionFinished = [&](const GameActionMessage& action, const std::optional<std::string>& refusal) {
    finished.emplace_back(action.action + (refusal ? " refused" : ""), remote->settledFingerprint());
  };
  // It is the local side's battle phase when the message arrives, so there is no remote main phase
  // yet for it to end.
  state().phase = GamePhase::battlePhase;
  state().currentPlayer = kLocal;
  remote->handleGameAction(GameActionMessage::endPhase());
  scheduler.runUntilIdle();
  EXPECT_TRUE(remote->isEndPhasePending());
  EXPECT_TRUE(finished.empty()) << "nothing is reported while its phase has not begun";

  // The rest of this machine's battle phase, then the remote side's turn begins.
  player(kLocal).flow = 3;
  state().phase = GamePhase::mainPhase;
  state().currentPlayer = kRemote;
  player(kRemote).flow = 4;
  // Flow was changed from 10 to 3 and to 4 after the message arrived, so the state now differs
  // from the one at its arrival. A fingerprint taken on arrival would not match this value.
  const std::uint64_t atItsPhase = state().sharedFingerprint();
  bool& mainDone = doneFlag();
  scope.spawn(remoteMainPhase(*remote, mainDone));
  scheduler.runUntilIdle();
  EXPECT_TRUE(mainDone);
  EXPECT_EQ(finished, (Finished{{"end_phase", atItsPhase}}));
}

// A burst (a rejoin's replay) brings the end of a main phase and the battle turn after it at once:
// the battle action is the coming battle phase's, not a stale one of the phase before.
TEST_F(RemotePlayerTest, ABattleActionBehindAnEarlyEndPhaseWaitsForTheNextBattleTurn) {
  const UnitRef runner = unit(kRemote, {5, 5});
  remote->handleGameAction(GameActionMessage::endPhase());
  // The move comes right behind the end of the phase, before either has been applied. The main
  // phase must finish without dropping it from the queue.
  remote->handleGameAction(GameActionMessage::move(runner->instanceId, 4, 5));
  bool& mainDone = doneFlag();
  scope.spawn(remoteMainPhase(*remote, mainDone));
  scheduler.runUntilIdle();
  ASSERT_TRUE(mainDone);
  EXPECT_EQ(remote->queuedActionCount(), 1u) << "the move is kept";

  battleTurnOf(runner);
  bool& battleDone = doneFlag();
  openBattleWait(runner, battleDone);
  scheduler.runUntilIdle();
  EXPECT_EQ(runner->position, (Position{4, 5}));
  EXPECT_EQ(remote->queuedActionCount(), 0u);
}

TEST_F(RemotePlayerTest, PlaysRunOneAfterAnotherAndTheEndOfThePhaseWaitsForThem) {
  std::vector<std::int64_t> starts;
  // Notes the virtual time at which each activation starts, which shows whether the plays overlap.
  manager->activationManager->onActivationStarted = [&](const CardActivationRef&) {
    starts.push_back(scheduler.now());
  };
  for (int i = 0; i < 3; ++i)
    player(kRemote).hand.push_back(unitCard("Squire " + std::to_string(i)).id("squire" + std::to_string(i)));
  bool& done = doneFlag();
  scope.spawn(remoteMainPhase(*remote, done));
  for (int i = 0; i < 3; ++i)
    remote->handleGameAction(GameActionMessage::summon("squire" + std::to_string(i), 0, 1, 6 + i));
  // Sent at once behind the three summons, while the first of them is still running. Ending the
  // phase right away would cut off the plays behind it.
  remote->handleGameAction(GameActionMessage::endPhase());
  // Each play takes 3,300, so the third is due at 6,600. Stopping one step before, at 6,599, shows
  // that it has not started and that the phase is still open.
  scheduler.advanceBy(6'599);
  EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 3'300}));
  EXPECT_FALSE(done);
  scheduler.runUntilIdle();
  EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 3'300, 6'600}));
  EXPECT_TRUE(done);
  EXPECT_EQ(resultTexts(), (std::vector<std::string>{"summon success", "summon success", "summon success"}));
  EXPECT_EQ(player(kRemote).hand.size(), 0u);
  EXPECT_FALSE(remote->isEndPhasePending());
}

// The controller as the clients build it: the turn loop's waits let the peer's plays in.
class RemotePlayerHoldingTest : public RemotePlayerTest {
 protected:
  // Passes default options instead of the base fixture's explicit "do not hold", so in the cases
  // on this fixture a play stays queued until the main phase wait asks for it.
  RemotePlayerHoldingTest() : RemotePlayerTest(RemotePlayerOptions{}) {}
};

// The peer's loop ran ahead into its next main phase while this one still plays the battle phase:
// the battle action before the plays lands in its unit's turn, the plays and the end of the phase
// wait for the main phase, each applied once and in arrival order.
TEST_F(RemotePlayerHoldingTest, PlaysThatArriveBeforeTheMainPhaseWaitForItInArrivalOrder) {
  const UnitRef idle = unit(kRemote, {5, 5}, unitCard("Sleeper"));
  battleTurnOf(idle);
  for (int i = 0; i < 2; ++i)
    player(kRemote).hand.push_back(unitCard("Squire " + std::to_string(i)).id("squire" + std::to_string(i)));
  // Four messages are sent in all. The battle wait takes the skip and leaves three: two summons
  // and the end of the phase.
  remote->handleGameAction(remoteAction({.action = "skip_battle"}));
  for (int i = 0; i < 2; ++i)
    remote->handleGameAction(GameActionMessage::summon("squire" + std::to_string(i), 0, 1, 6 + i));
  remote->handleGameAction(GameActionMessage::endPhase());
  bool& battleDone = doneFlag();
  openBattleWait(idle, battleDone);
  scheduler.runUntilIdle();
  EXPECT_TRUE(battleDone) << "the battle action ahead of the plays is not held";
  EXPECT_EQ(remote->queuedActionCount(), 3u);
  EXPECT_EQ(player(kRemote).hand.size(), 2u);
  EXPECT_FALSE(remote->isEndPhasePending()) << "the end of the phase waits behind the plays";
  // A skip that is taken sends no result message, so the list is empty although the battle turn
  // has ended.
  EXPECT_TRUE(resultTexts().empty());

  // Only the phase changes here; the remote side is still the current player from the battle turn.
  // The main phase wait then plays the queue in order, and the end of the phase comes last.
  state().phase = GamePhase::mainPhase;
  bool& mainDone = doneFlag();
  scope.spawn(remoteMainPhase(*remote, mainDone));
  scheduler.runUntilIdle();
  EXPECT_TRUE(mainDone);
  EXPECT_EQ(resultTexts(), (std::vector<std::string>{"summon success", "summon success"}));
  EXPECT_EQ(player(kRemote).hand.size(), 0u);
  EXPECT_EQ(remote->queuedActionCount(), 0u);
  EXPECT_FALSE(remote->isEndPhasePending());
}

TEST_F(RemotePlayerTest, TheDemolitionOfAWallFoundByItsCellGoesThroughTheEngine) {
  const CardRef wallCard = unitCard("Wall").id("token_wall").move(0).structure();
  const UnitRef wall = unit(kRemote, {1, 4}, wallCard);
  // The id is unknown here, so the cell (1, 4) has to identify the wall. The reply is there as
  // soon as the call returns, without a run of the scheduler, because this fixture does not hold
  // main phase plays.
  remote->handleGameAction(
      GameActionMessage({.action = "demolish_wall", .position = WirePosition(1, 4), .unitId = "other_machines_id"}));
  EXPECT_EQ(resultTexts(), (std::vector<std::string>{"demolish_wall success"}));
  EXPECT_EQ(state().unitAt({1, 4}), nullptr);
  EXPECT_FALSE(state().unitsById().contains(wall->instanceId)) << "the wall left the board whole";
  // Checked on top of the two lines before, which look only at the one cell and at the table of
  // units by id.
  EXPECT_TRUE(test::isConsistent(state()));
}

TEST_F(RemotePlayerTest, ARemoteMulliganDrawsTheHandTheSidesOwnMachineDraws) {
  VirtualScheduler otherClock;
  GameManager own(otherClock, GameManagerOptions{.logSink = nullptr});
  // Both games get the same seed and the same sides, so they start out equal, and any difference
  // at the end comes from the way the mulligan was done. One game does it directly with the side's
  // own generator, the other through the message.
  own.setRandomSeed(5);
  own.initializeGame(remoteTestSide("Alice"), remoteTestSide("Bob"), MatchSetupOptions{.customMap = true});
  GameManager mirror(otherClock, GameManagerOptions{.logSink = nullptr});
  mirror.setRandomSeed(5);
  mirror.initializeGame(remoteTestSide("Alice"), remoteTestSide("Bob"), MatchSetupOptions{.customMap = true});
  RemotePlayerController onMirror(mirror, kRemote, {});
  own.gameState->getPlayerState(kRemote).mulligan(own.gameState->context().generators().mulligan[kRemote]);
  onMirror.handleGameAction(remoteAction({.action = "mulligan_done", .cardIndex = 1}));
  const PlayerState& drawn = own.gameState->getPlayerState(kRemote);
  const PlayerState& replayed = mirror.gameState->getPlayerState(kRemote);
  // Without this, two empty hands would count as equal and the test would prove nothing.
  ASSERT_FALSE(drawn.hand.empty());
  // The two games hold separate card objects, so the cards are compared by id and not by pointer.
  // The deck is compared too, since its order decides what is drawn later.
  auto ids = [](const std::vector<CardRef>& cards) {
    std::vector<std::string> out;
    for (const CardRef& card : cards) out.push_back(card->id);
    return out;
  };
  EXPECT_EQ(ids(replayed.hand), ids(drawn.hand));
  EXPECT_EQ(ids(replayed.deck), ids(drawn.deck));
  own.dispose();
  mirror.dispose();
}

TEST_F(RemotePlayerTest, DisposalEndsTheWaitsDropsTheQueueAndIgnoresLaterActions) {
  const UnitRef idle = unit(kRemote, {5, 5});
  remote->handleGameAction(remoteAction({.action = "skip_battle"}));
  bool& mainDone = doneFlag();
  scope.spawn(remoteMainPhase(*remote, mainDone));
  // The board moves on to a battle turn while the main phase wait is still open, so disposal meets
  // an open wait and not one that has already returned.
  battleTurnOf(idle);
  scheduler.runMicrotasks();
  remote->dispose();
  scheduler.runMicrotasks();
  EXPECT_TRUE(mainDone);
  EXPECT_EQ(remote->queuedActionCount(), 0u);
  player(kRemote).hand = {unitCard("A").id("a")};
  remote->handleGameAction(remoteAction({.action = "discard", .cardId = "a"}));
  EXPECT_EQ(player(kRemote).hand.size(), 1u);
  bool& battleDone = doneFlag();
  // A wait opened after the disposal returns at once. Otherwise a turn loop that is still running
  // would hang on a controller that takes no more messages.
  openBattleWait(idle, battleDone);
  scheduler.runMicrotasks();
  EXPECT_TRUE(battleDone);
}

// --- The companions ----------------------------------------------------------------------------------------------

TEST_F(RemotePlayerTest, TheStateBridgeWarnsOnlyWhenTheHostsPhaseDiffers) {
  log::ScopedCapture capture;
  const NetworkGameStateBridge bridge(*manager);
  // The phases agree, so the change is logged without a warning. The absence of "desync" has to be
  // checked before the second call, because the capture keeps all lines.
  bridge.applyPhaseChange(PhaseChangeMessage::announce(GamePhase::mainPhase, kRemote));
  EXPECT_TRUE(capture.contains("[StateBridge] Phase change from host: mainPhase (player 2), local: mainPhase"));
  EXPECT_FALSE(capture.contains("desync"));
  bridge.applyPhaseChange(PhaseChangeMessage::announce(GamePhase::battlePhase, kRemote));
  EXPECT_TRUE(capture.contains("[StateBridge] WARNING: Phase desync detected! Local=mainPhase, Host=battlePhase"));
  // The bridge only reports the difference; the local phase stays as it was and is not set to the
  // host's.
  EXPECT_EQ(state().phase, GamePhase::mainPhase);
}

TEST(OnlineBotClient, StopDropsItsControllerAndLogsThroughItsCallback) {
  std::vector<std::string> lines;
  OnlineBotClient bot("Bot 2", [&](const std::string& line) { lines.push_back(line); });
  bot._log("joined");
  // The bot is stopped without ever having had a controller in this test, so stopping must cope
  // with that. The callback gets each line with the bot's name in front, in the order logged.
  bot.stop();
  EXPECT_EQ(lines, (std::vector<std::string>{"[Bot:Bot 2] joined", "[Bot:Bot 2] Bot stopped"}));
  EXPECT_EQ(bot.remotePlayer, nullptr);
}

}  // namespace
}  // namespace zv
