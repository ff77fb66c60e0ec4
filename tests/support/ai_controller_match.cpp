/*
 * Builds a real game manager on a virtual clock and brings it straight to a fixed main phase, so
 * that tests can place units, fill hands and run a controller's task. The constructor sets up the
 * match first and then overwrites the phase, hands and Flow that set-up left. The other methods
 * edit that same state, and run drives the clock until the work is finished.
 */
#include "support/ai_controller_match.h"

#include <utility>

#include <gtest/gtest.h>

#include "animation/animation_orchestrator.h"
#include "core/async/wait.h"

namespace zv::test {
namespace {

// The ten deck cards get ids from the side's name and a number, Alice0 to Alice9, so the two decks
// never share an id.
MatchSide sideOf(const std::string& name) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 10; ++i)
    deck.push_back(unitCard(name + " Recruit " + std::to_string(i)).id(name + std::to_string(i)));
  return MatchSide{.champion = unitCard(name + " Champion").hp(20).hero(), .deck = std::move(deck), .name = name};
}

}  // namespace

// The manager is given the scheduler, which is declared before it and so is built first and
// destroyed last. The activation handler captures this, so the object must stay where it was
// built.
AIControllerMatch::AIControllerMatch(AIControllerMatchOptions options)
    : _manager(std::make_unique<GameManager>(
          _scheduler, GameManagerOptions{.logSink = nullptr, .animationSpeed = fixedAnimationSpeed(options.speed)})) {
  // Seeded before set-up, so that random choices made during set-up follow the seed too.
  _manager->setRandomSeed(options.seed);
  _manager->initializeGame(sideOf("Alice"), sideOf("Bob"), MatchSetupOptions{.customMap = !options.walls});
  _manager->activationManager->onActivationStarted = [this](const CardActivationRef&) {
    _manager->activationManager->signalDisplayComplete();
  };
  GameState& match = state();
  match.phase = GamePhase::mainPhase;
  match.currentPlayer = Player::player1;
  match.turnNumber = 1;
  for (Player side : {Player::player1, Player::player2}) {
    PlayerState& state = player(side);
    // Drops whatever set-up dealt, so that a test's hand holds just the cards it adds.
    state.hand.clear();
    state.flow = 10;
    state.maxFlow = 10;
  }
  refreshVision();
}

UnitRef AIControllerMatch::unit(Player owner, Position anchor, CardRef card, UnitOptions options) {
  const std::string id = state().generateInstanceId(std::string(kPlayerTable.name(owner)) + "_unit");
  UnitRef placed = makeUnit(std::move(card), id, owner, anchor, options);
  if (!state().placeUnit(placed, anchor)) {
    // The failure does not stop the test, so a caller that goes on must allow for the null.
    ADD_FAILURE() << "the match refused to place " << id << " at " << anchor;
    return nullptr;
  }
  return placed;
}

UnitRef AIControllerMatch::wall(Player owner, Position cell) {
  // Built on first use and then shared by all walls of both sides.
  static const CardRef wallCard = unitCard("Wall").id("token_wall").move(0).structure();
  return unit(owner, cell, wallCard, UnitOptions{.blocksMovement = true, .category = UnitCategory::building});
}

AIControllerMatch& AIControllerMatch::hand(Player side, std::vector<CardRef> cards) {
  std::vector<CardRef>& held = player(side).hand;
  held.insert(held.end(), cards.begin(), cards.end());
  return *this;
}

void AIControllerMatch::refreshVision() {
  state().calculateVision(Player::player1);
  state().calculateVision(Player::player2);
}

void AIControllerMatch::seesEverything(Player viewer) {
  PositionSet& visible = state().visiblePositions[viewer];
  for (int row = 0; row < state().boardHeight; ++row)
    for (int col = 0; col < state().boardWidth; ++col) visible.insert({row, col});
}

std::int64_t AIControllerMatch::run(Task<void> task) {
  const std::int64_t start = _scheduler.now();
  std::int64_t finished = start;
  // Timed to the task's own end: the effects it started may play on after it.
  const auto timed = [](Task<void> inner, VirtualScheduler& clock, std::int64_t& at) -> Task<void> {
    // Clock and result come in as parameters, not captures, so the coroutine does not depend on
    // the lambda object. For a task that starts at 100 and ends at 300, run answers 200 even if
    // its effects play until 900.
    co_await std::move(inner);
    at = clock.now();
  };
  runToCompletion(_scheduler, timed(std::move(task), _scheduler, finished));
  return finished - start;
}

}  // namespace zv::test
