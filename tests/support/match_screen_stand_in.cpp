/*
 * Runs a real GameManager for screen tests and lets them set the phase, the board and pending
 * requests directly. The constructor seeds and starts the match, toPhase() and applyBoard() then
 * overwrite its state, and the destructor disposes of the manager. Steps meant for after a frame
 * go to an installed runner or else to the scheduler.
 */
#include "support/match_screen_stand_in.h"

#include <utility>

#include "game/core/models/unit_on_board.h"
#include "game/game_state.h"

namespace zv::test {

// The callback captures the recorder by pointer, so the recorder must outlive it.
std::function<void()> CallRecorder::callback(std::string name) {
  return [this, name = std::move(name)] { calls.push_back(name); };
}

std::pair<MatchSide, MatchSide> ScreenMatch::sides(const std::string& player1, const std::string& player2,
                                                   const CardRef& champion1, const CardRef& champion2,
                                                   const std::vector<CardRef>& deck) {
  std::vector<CardRef> cards;
  // Repeats the given cards in order up to 20: three cards give 7, 7 and 6 copies. An empty deck
  // stays empty, and the check also avoids a modulo by zero.
  for (std::size_t i = 0; !deck.empty() && cards.size() < 20; ++i) cards.push_back(deck[i % deck.size()]);
  return {MatchSide{.champion = champion1, .deck = cards, .name = player1},
          MatchSide{.champion = champion2, .deck = cards, .name = player2}};
}

ScreenMatch::ScreenMatch(Scheduler& scheduler, std::uint64_t seed, std::pair<MatchSide, MatchSide> sides)
    : _scheduler(scheduler),
      _manager(std::make_unique<GameManager>(scheduler, GameManagerOptions{.logSink = nullptr})) {
  // Seeded before initializeGame(), so that random draws made during setup follow the seed.
  _manager->setRandomSeed(seed);
  _manager->initializeGame(
      std::move(sides.first), std::move(sides.second),
      MatchSetupOptions{.customMap = true, .debugMode = true, .player1IsAI = true, .player2IsAI = true});
}

ScreenMatch::~ScreenMatch() { _manager->dispose(); }

void ScreenMatch::toPhase(GamePhase phase, int turnNumber) {
  // Ended before the assignments below, so that they have the last word on phase and turn.
  if (_manager->isInMulliganPhase() && phase != GamePhase::mulligan) _manager->endMulliganPhase();
  state().phase = phase;
  state().turnNumber = turnNumber;
}

std::vector<UnitRef> ScreenMatch::applyBoard(const ScenarioDefinition& scenario, const std::vector<CardRef>& pool) {
  toPhase(scenario.startPhase, scenario.startTurnNumber);
  state().player1.flow = scenario.playerFlow;
  state().player2.flow = scenario.aiFlow;
  std::vector<UnitRef> placed;
  for (const ScenarioUnit& entry : scenario.boardUnits) {
    for (const CardRef& card : pool) {
      // The first pool card with the id is used, and the search stops there even if its placement
      // is refused. Entries with no matching card are skipped, so the result can be shorter than
      // boardUnits.
      if (card->id != entry.cardId) continue;
      if (UnitRef unit = placeUnit(card, entry.owner, entry.position)) {
        if (entry.overrideHp) unit->hp = *entry.overrideHp;
        placed.push_back(std::move(unit));
      }
      break;
    }
  }
  return placed;
}

UnitRef ScreenMatch::placeUnit(const CardRef& card, std::optional<Player> owner, Position anchor) {
  // An empty owner equals neither player and so becomes "neutral".
  const std::string side = owner == Player::player1 ? "player1" : owner == Player::player2 ? "player2" : "neutral";
  // One counter serves all sides: "player1_screen_unit_1" may be followed by
  // "neutral_screen_unit_2". A refused placement still uses up its number.
  UnitRef unit = makeUnit(card, side + "_screen_unit_" + std::to_string(++_placed), owner, anchor);
  if (!state().placeUnit(unit, anchor)) return nullptr;
  return unit;
}

void ScreenMatch::runAfterFrame(std::function<void()> step) {
  if (_afterFrameRunner) {
    _afterFrameRunner(std::move(step));
  } else {
    _scheduler.post(std::move(step));
  }
}

void ScreenMatch::setAfterFrameRunner(AfterFrameRunner runner) {
  // Recorded before the move, since a moved-from runner can no longer be relied on to tell set
  // from cleared.
  recorder.record(runner ? "afterFrameRunner set" : "afterFrameRunner cleared");
  _afterFrameRunner = std::move(runner);
}

std::optional<PokerGambitRequest> ScreenMatch::takePokerGambitRequest() {
  if (!pokerGambitRequest || pokerGambitRequest->answer.isCompleted()) return std::nullopt;
  // The exchange empties the field, so a request is handed out once; one already answered is left
  // in place and reported as none.
  return std::exchange(pokerGambitRequest, std::nullopt);
}

std::optional<DiscardRequest> ScreenMatch::takeDiscardRequest() {
  // A request without a player is held back as well.
  if (!discardRequest || discardRequest->player == nullptr || discardRequest->answer.isCompleted()) return std::nullopt;
  return std::exchange(discardRequest, std::nullopt);
}

}  // namespace zv::test
