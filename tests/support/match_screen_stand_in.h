#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/change_notifier.h"
#include "core/async/scheduler.h"
#include "game/orchestration/game_manager.h"
#include "game/unified/match_screen_port.h"
#include "models/card_model.h"
#include "scenarios/definitions/scenario_base.h"

// The match screen's side of a running match for the screen suites and the review pictures: a
// seeded match owner on the given scheduler, set up and brought to the moment a test wants, and
// the controller's presentation fields as plain values the test sets. It stands where the match
// controller will stand; the screen reaches both only through `MatchScreenPort`.
//
//   test::ScreenMatch match(scheduler, 7, test::ScreenMatch::sides("Alice", "Bob", cards));
//   match.toPhase(GamePhase::mainPhase, 4);
//   match.facts.hasSelectedUnit = true;
//   match.notify();
namespace zv::test {

// Names the calls a screen makes, in order, for a test to compare.
class CallRecorder {
 public:
  // A callback that records `name` each time it is called.
  std::function<void()> callback(std::string name);
  void record(std::string call) { calls.push_back(std::move(call)); }
  std::vector<std::string> calls;
};

class ScreenMatch final : public MatchScreenPort, public ChangeNotifier {
 public:
  // Two sides with that champion and a deck of the cards (repeated to 20), named as given.
  static std::pair<MatchSide, MatchSide> sides(const std::string& player1, const std::string& player2,
                                               const CardRef& champion1, const CardRef& champion2,
                                               const std::vector<CardRef>& deck);

  // A new match of that seed in its mulligan phase; both sides place their champion and castle
  // themselves once the mulligan ends. The scheduler outlives the match.
  ScreenMatch(Scheduler& scheduler, std::uint64_t seed, std::pair<MatchSide, MatchSide> sides);
  ScreenMatch(const ScreenMatch&) = delete;  // the screen listens to it
  ScreenMatch& operator=(const ScreenMatch&) = delete;
  ~ScreenMatch() override;

  GameManager& gameManager() { return *_manager; }
  GameState& state() { return *_manager->gameState; }

  // Ends the mulligan (champions and castles are placed), then sets the phase and turn as the
  // screen would find them then.
  void toPhase(GamePhase phase, int turnNumber = 1);
  // A scenario's board on this match: its start phase and turn, both sides' Flow and its units,
  // each made from the first card of `pool` with the unit's card id. Units the pool lacks are
  // skipped; the placed ones come back in order.
  std::vector<UnitRef> applyBoard(const ScenarioDefinition& scenario, const std::vector<CardRef>& pool);
  // Places one unit of that card for the side; null when the state refuses the cell.
  UnitRef placeUnit(const CardRef& card, std::optional<Player> owner, Position anchor);

  // The controller's change notification, as its handlers end with it.
  void notify() { notifyListeners(); }
  // Runs `step` after the screen's next frame, or as a microtask without a screen, as the
  // controller's re-notification after a frame does.
  void runAfterFrame(std::function<void()> step);
  bool hasAfterFrameRunner() const { return static_cast<bool>(_afterFrameRunner); }

  // The presentation fields, set by the test.
  MatchScreenFacts facts;
  // Taken by the screen at the next notification that sees it, as the controller's is.
  std::optional<PokerGambitRequest> pokerGambitRequest;
  std::optional<DiscardRequest> discardRequest;
  CallRecorder recorder;

  // --- MatchScreenPort ---
  Scheduler& scheduler() const override { return _scheduler; }
  const GameState* gameState() const override { return _manager->gameState.get(); }
  MatchScreenFacts screenFacts() const override { return facts; }
  Subscription addScreenListener(std::function<void()> listener) const override {
    return addListener(std::move(listener));
  }
  void setAfterFrameRunner(AfterFrameRunner runner) override;
  std::optional<PokerGambitRequest> takePokerGambitRequest() override;
  std::optional<DiscardRequest> takeDiscardRequest() override;

 private:
  Scheduler& _scheduler;
  std::unique_ptr<GameManager> _manager;
  AfterFrameRunner _afterFrameRunner;
  int _placed = 0;
};

}  // namespace zv::test
