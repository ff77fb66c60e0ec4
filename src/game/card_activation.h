#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// The kind of play an activation announces. The announcement banner labels the kinds by this
// order; no play produces `ability`, which keeps its place in that order.
enum class CardActivationType { summon, spell, trap, ability, equipment, socket };

inline constexpr auto kCardActivationTypeTable =
    makeEnumTable<CardActivationType, 6>("CardActivationType", {{{CardActivationType::summon, "summon"},
                                                                 {CardActivationType::spell, "spell"},
                                                                 {CardActivationType::trap, "trap"},
                                                                 {CardActivationType::ability, "ability"},
                                                                 {CardActivationType::equipment, "equipment"},
                                                                 {CardActivationType::socket, "socket"}}});

// Whether a side currently sees a cell: the game state's `isVisibleTo(position, player)`.
using CellVisibility = std::function<bool(const Position& cell, Player viewer)>;

// The acting player's choices that travel with a play until it resolves; every one is optional:
// `startActivation(player, card, type, {.targetPosition = cell})`.
struct CardActivationTargets {
  // The summon cell, or the spell's or trap's cell.
  std::optional<Position> targetPosition{};
  UnitRef targetUnit{};
  // The second unit of a swap.
  UnitRef swapTargetUnit{};
  std::optional<std::vector<UnitRef>> tributeUnits{};
  std::optional<Player> targetSocketOwner{};
  std::optional<int> targetSocketSlot{};
  std::optional<Player> targetSocketOwner2{};
  std::optional<int> targetSocketSlot2{};
  // Hand indices discarded as a cost.
  std::optional<std::vector<int>> discardedCardIndices{};
};

// One pending play, fixed once started.
struct CardActivation : CardActivationTargets {
  CardActivation(CardRef card, Player player, CardActivationType type, CardActivationTargets targets)
      : CardActivationTargets(std::move(targets)), card(std::move(card)), player(player), type(type) {}

  CardRef card;
  Player player;
  CardActivationType type;

  bool requiresTribute() const { return tributeUnits && !tributeUnits->empty(); }
  Player opponent() const { return opponentOf(player); }
  // Only a summon can be hidden: into a cell the opponent does not see, or with no cell at all.
  bool canOpponentSeeTarget(const CellVisibility& isVisibleTo) const;
  // A summon the opponent cannot see cannot be answered either.
  bool canOpponentRespond(const CellVisibility& isVisibleTo) const;
  // The same, judged by what the opponent sees in the match now.
  bool canOpponentSeeTarget(const GameState& state) const;
  bool canOpponentRespond(const GameState& state) const;
};

using CardActivationRef = std::shared_ptr<const CardActivation>;

// What one viewer may see of the current activation.
struct CardActivationDisplayInfo {
  CardRef card;
  CardActivationType type;
  bool targetVisible = true;
  // Unset whenever the target is not visible.
  std::optional<Position> targetPosition{};
};

// Holds the play being announced and queues the plays started meanwhile; they become current
// strictly in the order they were started. A waiter on the announcement is released by a signal,
// a reset, or after 5 s on the scheduler, whichever comes first.
class CardActivationManager {
 public:
  static constexpr std::int64_t kDisplayWaitTimeoutMs = 5000;

  // The match's scheduler times the display waits; the timeout line goes to the match's log.
  CardActivationManager(Scheduler& scheduler, log::Channel log) : _scheduler(scheduler), _log(std::move(log)) {}
  // Waiters hold its display completion; a copy would announce plays twice.
  CardActivationManager(const CardActivationManager&) = delete;
  CardActivationManager& operator=(const CardActivationManager&) = delete;

  // Called when an activation becomes current, and when the current one is resolved.
  std::function<void(const CardActivationRef&)> onActivationStarted;
  std::function<void(const CardActivationRef&)> onActivationResolved;

  // Becomes current at once (announced through `onActivationStarted`) when nothing is shown;
  // otherwise it waits in the queue without any call.
  CardActivationRef startActivation(Player player, CardRef card, CardActivationType type,
                                    CardActivationTargets targets = {});
  // Reports the current activation resolved and makes the next queued one current. Does nothing
  // when nothing is current. The resolved activation's display completion stays open until the
  // next activation becomes current or the manager is reset.
  void resolveCurrentActivation();
  // Ends once the current display has been signalled, or after 5 s (logged); at once when there
  // is no open display. Never fails.
  Task<void> waitForDisplayComplete();
  void signalDisplayComplete();
  // Drops the current and queued activations without callbacks and releases any display waiter.
  void reset();

  // Unset when nothing is current. The opponent of a summon sees its cell only when that cell is
  // visible to them.
  std::optional<CardActivationDisplayInfo> getDisplayInfo(const CellVisibility& isVisibleTo, Player viewer) const;
  std::optional<CardActivationDisplayInfo> getDisplayInfo(const GameState& state, Player viewer) const;

  const CardActivationRef& currentActivation() const { return _currentActivation; }
  const std::deque<CardActivationRef>& pendingActivations() const { return _pendingActivations; }
  bool hasOpenDisplay() const { return _displayCompleter && !_displayCompleter->isCompleted(); }

 private:
  void _makeCurrent(CardActivationRef activation);

  Scheduler& _scheduler;
  log::Channel _log;
  CardActivationRef _currentActivation;
  std::deque<CardActivationRef> _pendingActivations;
  std::optional<Completer<>> _displayCompleter;
};

}  // namespace zv
