#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/delay_group.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/log/log.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/systems/battle_ability_system.h"
#include "game/core/systems/token_card_registry.h"
#include "models/card_effect.h"
#include "models/card_model.h"

namespace zv {

class BerserkSystem;
class EndOfBattlePhaseSystem;
class GameState;
class HitsplatController;
class MatchAnimator;
class TurnManager;
class VfxController;

// What a unit does on its battle turn besides a plain attack or move, and the battle phase's
// closing effects: a unit's battle ability with its presentation and the Flame Wave's line damage,
// the eruption of an auto-nova unit, the turn of a berserk or feral unit, and the end-of-battle
// heals and damage. The rule systems decide; this runs them at their moment and does what they
// leave to the engine (messages, numbers, effects, removals, vision and the game-over check).
// It also keeps the registry of the match's token cards, from which battle abilities, activated
// abilities and spells summon. One per match, built by the match owner, which hands it its
// collaborators and callbacks; it holds no match owner itself.
class BattleActionExecutor {
 public:
  // The pauses of its actions, on the match's scheduler; the animation speed does not scale them.
  static constexpr std::int64_t kActionPauseMs = 300;
  static constexpr std::int64_t kFlameWaveCellPauseMs = 500;
  static constexpr std::int64_t kDefaultDebuffPauseMs = 600;

  // The hitsplats, the effect controller and the animations may be null (a headless match): the
  // rules run the same without them. Everything outlives the executor.
  BattleActionExecutor(GameState& gameState, Scheduler& scheduler, TurnManager& turnManager,
                       HitsplatController* hitsplatController, VfxController* vfxController,
                       MatchAnimator* animationHelper, BerserkSystem& berserkSystem,
                       EndOfBattlePhaseSystem& endOfBattlePhaseSystem);
  BattleActionExecutor(const BattleActionExecutor&) = delete;  // the token lookups point at its registry
  BattleActionExecutor& operator=(const BattleActionExecutor&) = delete;
  ~BattleActionExecutor();

  GameState& gameState;
  // Only its current battle unit is read.
  TurnManager& turnManager;
  HitsplatController* hitsplatController;
  VfxController* vfxController;
  MatchAnimator* animationHelper;
  BerserkSystem& berserkSystem;
  EndOfBattlePhaseSystem& endOfBattlePhaseSystem;

  // Developer lines, unchanged; unset: silent.
  log::Relay onLog;
  // The match owner's game-over check and aura recalculation.
  std::function<void()> onCheckGameOver;
  std::function<void()> onRecalculateAuras;
  // The match owner's animated attack and its move: the refusal, or unset when it happened.
  std::function<Task<std::optional<std::string>>(UnitRef, UnitRef)> onAttack;
  std::function<Task<std::optional<std::string>>(UnitRef, Position)> onMove;

  // --- Battle abilities ---------------------------------------------------------------------------

  // The current battle unit uses its battle ability in the battle phase: the rule system checks,
  // pays and resolves it, and the use is shown. Refused outside the battle phase and for any other
  // unit before anything is checked or paid; the rule system's refusal is written to the match
  // messages and answered. Unset when the ability was used.
  Task<std::optional<std::string>> useBattleAbility(UnitRef unit, CardRef cardToDiscard,
                                                    std::optional<Position> targetPosition,
                                                    std::optional<int> chosenCostAmount);
  BattleAbilityCheckResult canUseBattleAbility(const UnitRef& unit) const;
  // The units a targeted ability may act on: the heal targets of a heal, the debuff targets of any
  // other ability; empty without a battle ability.
  std::vector<UnitRef> getBattleAbilityTargets(const UnitRef& unit) const;
  std::vector<UnitRef> getBattleAbilityHealTargets(const UnitRef& unit) const;
  // The free cells next to the unit, whatever placement the ability names.
  std::vector<Position> getBattleAbilityPlacements(const UnitRef& unit) const;
  // Every cell of the four lines of a Flame Wave.
  std::vector<Position> getBattleAbilityLinePositions(const UnitRef& unit) const;

  // --- Automatic battle turns ---------------------------------------------------------------------

  // A unit with the "auto_nova" status burns the eight cells around it: every unit of another side
  // and every tile upgrade there takes 1 fire damage. Nothing happens for any other unit.
  Task<void> executeAutoNovaAction(UnitRef unit);
  // A berserk or feral unit acts as the berserk rules decide: it attacks, moves, moves and
  // attacks, or seethes. Nothing happens for a unit that is neither.
  Task<void> executeBerserkAction(UnitRef unit);
  // The end-of-battle-phase heals and damage of every unit, shown, with the units left without
  // hit points removed. With nothing healed or damaged nothing is shown and nothing waits.
  Task<void> processEndOfBattlePhaseEffects();

  // Ends every pause of a running action at once; the action then stops where it stands and
  // nothing of it happens afterwards. Later actions do nothing. A second call does nothing.
  void dispose();
  bool isDisposed() const { return _lifetime->ended; }

  // --- Token cards ------------------------------------------------------------------------------

  // Keeps every card of the "token" rarity under its id, a later card replacing an earlier one of
  // the same id; every other card is left out.
  void registerTokenCards(const std::vector<CardRef>& cards);
  // The token card registered under the id, or null; a miss is logged with the registered ids.
  CardRef _getTokenCard(const std::string& tokenId) const;
  CardRef getTokenCardById(const std::string& tokenId) const { return _getTokenCard(tokenId); }
  // `_getTokenCard` as a battle ability's token lookup; it refers to this executor.
  TokenCardLookup tokenLookup() const { return _tokenCards.lookup(); }

  // The card's first "battle_ability" effect with that keyword, or null.
  static const CardEffect* _findBattleAbilityEffect(const CardModel& card, const std::string& action);
  UnitRef _findUnitByInstanceId(const std::string& instanceId) const;

 private:
  // Whether the executor's actions may go on: shared with every running action, which reads it
  // after each wait before it touches the executor again (it may be gone by then).
  struct Lifetime {
    bool ended = false;
  };

  // The presentation and the Flame Wave of a used ability.
  Task<void> _showAbilityUse(UnitRef unit, BattleAbilityResult result);
  Task<void> _showHeal(UnitRef unit, BattleAbilityResult result);
  Task<void> _showDebuff(UnitRef unit, BattleAbilityResult result);
  Task<void> _dealFlameWave(UnitRef unit, std::vector<Position> cells);
  // The nova's flames on one of the cells around the unit.
  void _burnNovaCell(const UnitOnBoard& nova, const Position& cell, std::vector<UnitRef>& destroyed);

  Future<void> _pause(std::int64_t ms) { return _pauses.wait(ms); }
  void _message(std::string line);
  void _recalculateVision();
  void _log(const std::string& line) const;

  DelayGroup _pauses;
  std::shared_ptr<Lifetime> _lifetime = std::make_shared<Lifetime>();
  TokenCardRegistry _tokenCards;
};

}  // namespace zv
