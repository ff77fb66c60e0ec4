#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/log/log.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class ChainController;
class GameState;
class HitsplatController;
class ItemSystemExecutor;
class MatchAnimator;
class OnDeathSystem;
class OnKillSystem;
class PlayerPulseSink;
class TurnManager;
class UnitOverlayController;

// One attack of the unit whose battle turn it is against one target, and everything that follows
// from it: the response windows on the attack and on a champion's damage, the attacker's on-attack
// and the defender's when-attacked effects, damage and counter damage through auras and shields,
// lifesteal, on-hit effects and thorns, the item gold theft, the numbers and animations on screen,
// then the deaths with their on-death effects and the killers' rewards (item kill stacks, on-kill
// effects, gold, experience and levels). Both forms resolve an attack through the same steps; the
// animated form only waits for the attack and death animations between them, the instant form (a
// peer's or a scenario opponent's attack) runs them at once, so that both end on the same board.
// Both answer a refusal text, with nothing changed, or nothing when the attack took
// place. One per match, built by the match owner; apart from `humanPlayer` it keeps nothing between
// attacks but the gold numbers of kills still waiting to show.
class CombatExecutor {
 public:
  // The gold a kill earns shows over the victim's cell this long after it was added.
  static constexpr std::int64_t kGoldHitsplatDelayMs = 600;
  // The portrait pulse of gold changing hands: its colour and how long it lasts.
  static constexpr std::uint32_t kGoldPulseColor = 0xFFFFD700;
  static constexpr std::int64_t kGoldPulseMs = 900;

  // Every timer runs on the match's `scheduler`. The presentation stores, the animations and the
  // portrait pulses may be null (a headless match): the rules run the same without them. All
  // outlive the executor.
  CombatExecutor(GameState& gameState, Scheduler& scheduler, const TurnManager& turnManager,
                 ChainController& chainController, HitsplatController* hitsplats, VfxPlayer* vfx,
                 MatchAnimator* animator, OnKillSystem& onKillSystem, OnDeathSystem& onDeathSystem,
                 ItemSystemExecutor& itemSystemExecutor, UnitOverlayController* overlays, PlayerPulseSink* pulses);
  CombatExecutor(const CombatExecutor&) = delete;  // its timers point back at it
  CombatExecutor& operator=(const CombatExecutor&) = delete;
  ~CombatExecutor();

  // The side the local human plays; unset when nobody here plays one (a headless or watched match).
  // A kill's gold shows as a number only to the side that earned it, or to everyone when unset.
  std::optional<Player> humanPlayer;

  // Developer lines, unchanged; unset: silent.
  log::Relay onLog;
  // After every attack: whether a champion or castle fell.
  std::function<void()> onCheckGameOver;
  // After an attack in which a unit died.
  std::function<void()> onRecalculateAuras;
  // A token card's definition by id, or null: the tokens a dying unit leaves behind.
  std::function<CardRef(const std::string&)> getTokenCard;

  // What the animated attack would refuse, checked without changing anything: the person's attack
  // is sent to the other machine as it begins.
  std::optional<std::string> attackRefusal(const UnitOnBoard& attacker, const UnitOnBoard& defender) const;
  // The four checks of every attack, the attack's legality (range, power, not attacked yet), then
  // the whole attack with its windows and animations. `manifest` is the damage type the player
  // chose; unset: the basic attack. Unset when the attack took place.
  Task<std::optional<std::string>> attackAnimated(UnitRef attacker, UnitRef defender,
                                                  std::optional<std::string> manifest);
  // The basic attack. Not a coroutine itself: a defaulted manifest inside a co_await would be
  // built in the awaiting frame, which this compiler gets wrong.
  Task<std::optional<std::string>> attackAnimated(UnitRef attacker, UnitRef defender) {
    return attackAnimated(std::move(attacker), std::move(defender), std::nullopt);
  }
  // The same checks and the same steps at once, the deaths and a kill's rewards included; only
  // the quick effects are shown.
  std::optional<std::string> attack(const UnitRef& attacker, const UnitRef& defender,
                                    std::optional<std::string> manifest = std::nullopt);

  // Ends the gold numbers still waiting; nothing of a past attack shows afterwards.
  void dispose();
  std::size_t pendingTimerCount() const { return _timers.activeCount(); }

 private:
  struct ResolvedAttack;
  // The side an action-log line belongs to: player 1's unit, or anyone else's (a neutral one too).
  static Player _logSide(const UnitOnBoard& unit) { return unit.owner.value_or(Player::player2); }
  // Whose units a death removed, so that the attacker's own death can still be handled.
  using RemovedUnits = std::vector<UnitRef>;
  struct DeathOutcome {
    bool returnedToHand = false;
    std::vector<std::string> tokens;
  };

  std::optional<std::string> _check(const UnitOnBoard& attacker, const UnitOnBoard& defender) const;
  bool _bothOnBoard(const UnitRef& attacker, const UnitRef& defender) const;
  // After a response window took one of the two off the board: the attack goes no further.
  void _endAfterRemoval(const UnitRef& attacker, const UnitRef& defender, std::string_view window);

  // The steps of every attack (combat_executor.cpp). `_declare` runs the windows, the on-attack
  // and when-attacked effects and works out the blow and its counter; null when a window took
  // one of the two off the board, which ends the attack. `_afterBlow` follows the hit.
  std::shared_ptr<ResolvedAttack> _declare(const UnitRef& attacker, const UnitRef& defender,
                                           const std::optional<std::string>& manifest);
  void _afterBlow(const ResolvedAttack& attack);
  void _applyOnAttackEffects(const UnitRef& attacker, const UnitRef& defender);
  void _hit(ResolvedAttack& attack);
  void _applyLifesteal(const ResolvedAttack& attack);
  void _applyCounter(const ResolvedAttack& attack);
  void _applyOnHitEffects(const ResolvedAttack& attack);
  void _applyThorns(const ResolvedAttack& attack);
  void _showSplitDamage(int total, int attackCount, const UnitOnBoard& target, const Position& cell,
                        const UnitOnBoard& source, std::optional<std::string> manifest);
  void _processOnAttackEffectsForUnit(const UnitOnBoard& attacker, const UnitOnBoard& defender);
  void _resolveItemAttackStealGold(const UnitOnBoard& attacker, const UnitOnBoard& defender, const CardEffect& effect,
                                   const CardRef& item);
  void _loseConcealment(UnitOnBoard& unit, std::string_view why);

  // Deaths and kill rewards (combat_deaths.cpp). `removed` gathers the units that on-death
  // damage took off the board; `handledLater` is the unit whose own death handling may still follow
  // in this attack (the attacker, while the defender's death is handled), which keeps its items.
  Task<void> _handleDeathsAfterCombatAnimated(UnitRef attacker, UnitRef defender);
  Task<void> _handleDeathAnimated(UnitRef unit, UnitRef other, Position cell, UnitRef handledLater,
                                  std::shared_ptr<RemovedUnits> removed);
  void _handleDeathsAfterCombat(const UnitRef& attacker, const UnitRef& defender);
  void _handleDeathInstant(const UnitRef& unit, const UnitRef& other, const Position& cell, const UnitRef& handledLater,
                           RemovedUnits& removed);
  void _awardExpForKill(const UnitRef& killer, const UnitRef& victim, const Position& victimCell);
  void _processKillStacksForUnit(UnitOnBoard& killer, const Position& victimCell);
  void _processOnKillEffects(const UnitRef& killer, const UnitRef& victim, const Position& victimCell);
  DeathOutcome _processOnDeathEffects(const UnitRef& dying, const UnitRef& killer, const UnitRef& handledLater,
                                      RemovedUnits& removed);
  // On-death damage to one unit: raw damage, its number, and removal when it falls.
  void _dealDeathDamage(const UnitRef& target, int amount, const UnitRef& source, const UnitRef& handledLater,
                        RemovedUnits& removed);
  // The dying unit's explosion reaches the other side's units on the eight cells around its anchor.
  void _explode(const UnitRef& dying, int amount, const UnitRef& handledLater, RemovedUnits& removed);
  // Each token stands on the freed anchor, else on a free orthogonal neighbour, else nowhere.
  void _placeDeathTokens(const UnitOnBoard& dying, const std::vector<std::string>& tokens, const Position& anchor);
  // Takes a unit that on-death damage felled off the board, with no death handling of its own; its
  // items go to the scrap pile unless its own handling follows.
  void _removeFelled(const UnitRef& unit, const UnitRef& handledLater, RemovedUnits& removed);
  // The item cards of a unit that leaves without a death handling of its own go to the scrap pile.
  void _scrapItemsOf(UnitOnBoard& unit);
  // The unit leaves the board for its owner's hand instead of the scrap pile, also when the blow
  // took it off the board already; the items it still carries go where an unequip sends them.
  void _returnToHand(const UnitRef& unit);
  void _startTimer(std::int64_t delayMs, std::function<void()> action, std::string label);

  void _message(std::string line);
  void _log(const std::string& line) const;
  bool _isOnBoard(const UnitRef& unit) const;

  GameState& _gameState;
  Scheduler& _scheduler;
  const TurnManager& _turnManager;
  ChainController& _chainController;
  HitsplatController* _hitsplats;
  VfxPlayer* _vfx;
  MatchAnimator* _animator;
  OnKillSystem& _onKillSystem;
  OnDeathSystem& _onDeathSystem;
  ItemSystemExecutor& _itemSystemExecutor;
  UnitOverlayController* _overlays;
  PlayerPulseSink* _pulses;
  TaskScope _timers;
};

}  // namespace zv
