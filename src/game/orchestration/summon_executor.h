#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/log/log.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class ChainController;
class ContinuousSocketSystem;
class GameState;
class MatchAnimator;

// Where a unit card may go on the board and the one way a summoned unit arrives there: made from
// its card with its passives, placed, given the summon bonus of its owner's castles, played in,
// reported, answered by the chain, reached by the face-up continuous sockets and the auras. The
// human's placement after a cast, the computer's summon and a peer's replay all come through it,
// so they make the same unit. One per match, built by the match owner; it keeps nothing between
// calls but the HP glows waiting for their arrival.
class SummonExecutor {
 public:
  // The effect port and the animations may be null (a headless match). All outlive the executor.
  SummonExecutor(GameState& gameState, ChainController& chainController, ContinuousSocketSystem& continuousSocketSystem,
                 VfxPlayer* vfx, MatchAnimator* animator);
  SummonExecutor(const SummonExecutor&) = delete;  // its waiting glows point back at it
  SummonExecutor& operator=(const SummonExecutor&) = delete;
  ~SummonExecutor();

  // Developer lines, unchanged; unset: silent.
  log::Relay onLog;
  // The match owner's aura recalculation, after every summon.
  std::function<void()> onRecalculateAuras;
  // A side's display name; unset: the side's player-state name.
  std::function<std::string(Player)> getPlayerName;

  // The cells to offer for the card: the builder cells for a card placed by builders, otherwise
  // the free cells of the side's deployment zone where its whole footprint fits, row by row.
  // Unset `player`: the current player.
  std::vector<Position> getValidPlacementPositions(const CardModel& card,
                                                   std::optional<Player> player = std::nullopt) const;
  // Whether the current player may put the card on the cell; the refusal the screen shows, or
  // unset. Only the anchor cell is tested for a unit; the placement refuses a footprint that does
  // not fit.
  std::optional<std::string> validateUnitPosition(const Position& position, const CardModel& card) const;
  // The current player's card, paid and out of the hand already, arrives at the cell. A refusal
  // changes nothing but the instance counter: the card stays with the caller for another cell.
  std::optional<std::string> placeUnitAfterCast(const CardRef& card, const Position& position);
  // A resolved summon with a target cell arrives there for `player`, unchecked: the cell was
  // checked when the play started. "Failed to place unit" when the board no longer takes it; the
  // caller then decides where the card goes.
  std::optional<std::string> placeResolvedSummon(const CardRef& card, const Position& position, Player player);

  // Ends the HP glows still waiting for their arrival.
  void dispose();

 private:
  // Makes the unit, places it, grants the castle bonus and starts its arrival; null when the
  // game state refused the cells.
  UnitRef _placeUnit(const CardRef& card, const Position& position, Player player);
  // What follows every arrival once it has been reported: the log entry, the chain's summon
  // event, the sockets' and the auras' refresh.
  void _finishSummon(const UnitRef& unit, const CardRef& card, const Position& position, Player player);
  bool _applySummonBonusHp(UnitOnBoard& unit, const Position& position);
  void _playBuffHpGlow(const UnitOnBoard& unit, const Position& position);
  std::string _playerName(Player player) const;
  PositionSet _builderCells(const CardModel& card, Player player) const;
  void _log(const std::string& line) const;

  GameState& _gameState;
  ChainController& _chainController;
  ContinuousSocketSystem& _continuousSocketSystem;
  VfxPlayer* _vfx;
  MatchAnimator* _animator;
  TaskScope _glows;
};

}  // namespace zv
