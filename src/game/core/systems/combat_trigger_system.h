#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/match/match_ids.h"

namespace zv {

// What the attacker's on-hit effects ask for: debuffs for the caller to add to the target.
struct OnHitResult {
  std::vector<BuffDebuffInstance> debuffsApplied{};
  bool poisoned = false;
  std::vector<std::string> messages{};

  bool hasEffects() const { return !debuffsApplied.empty() || poisoned; }
};

// The damage the defender's when-attacked effects deal back to the attacker, past its shields.
struct WhenAttackedResult {
  int totalDamage = 0;
  std::vector<std::string> messages{};
};

// What the attacker's on-attack effects ask for before any damage is reckoned: a push of the
// target and debuffs for it.
struct OnAttackResult {
  bool pushed = false;
  std::optional<Position> pushDestination{};
  std::vector<BuffDebuffInstance> debuffsApplied{};
  std::vector<std::string> messages{};

  bool hasEffects() const { return pushed || !debuffsApplied.empty(); }
};

// Whether a pushed unit may enter the cell; the combat executor refuses occupied and off-board cells.
using PushCellPredicate = std::function<bool(const Position&)>;

// Interprets the attack triggers of unit cards: "on_attack" (push back, curse), "when_attacked"
// (thorns, counter damage) and "on_hit" (debuffs, poison). Stateless: each call reads the cards
// afresh and answers a result record that the combat executor applies. Keywords without a rule are
// skipped silently, and malformed values take their defaults.
class CombatTriggerSystem {
 public:
  CombatTriggerSystem() = delete;  // a group of rule functions, never an object

  // The attacker's on-attack effects, when the attack is declared. The applied turn and battle phase
  // stamp the debuffs made, which the match's ids name.
  static OnAttackResult processOnAttackEffects(const UnitOnBoard& attacker, const UnitOnBoard& target,
                                               const PushCellPredicate& canEnter, int appliedTurn,
                                               int appliedBattlePhase, MatchIds& ids);
  // The defender's when-attacked effects. `distance` is the Chebyshev distance between the anchors;
  // `isMelee` holds when the range of the manifest used is at most 1. Thorns need melee, counter
  // damage only adjacency.
  static WhenAttackedResult processWhenAttackedEffects(const UnitOnBoard& attacker, const UnitOnBoard& defender,
                                                       int distance, bool isMelee);
  // The attacker's on-hit and passive effects after a hit. `damage` is the hit before shields, so a
  // hit the shields absorb entirely still fires them; a damage below 1 fires nothing.
  static OnHitResult processOnHitEffects(const UnitOnBoard& attacker, const UnitOnBoard& target, int damage,
                                         int appliedTurn, int appliedBattlePhase, MatchIds& ids);

 private:
  // An integer, a truncated number, or the first number under "amount", "value", "damage",
  // "distance" of a map; unset for anything else.
  static std::optional<int> _getIntValue(const Json& value);
  static BuffDebuffInstance _createDebuffFromValue(int appliedBattlePhase, int appliedTurn,
                                                   const std::string& sourceCardId, const std::string& sourceCardName,
                                                   const Json& value, MatchIds& ids);
  // Steps up to `distance` cells from the target, away from the attacker (diagonally when both
  // differ), stopping before the first cell the predicate refuses. Unset for no distance or no
  // direction; the target's own cell when the first step is refused.
  static std::optional<Position> _calculatePushPosition(const PushCellPredicate& canEnter, int distance,
                                                        const Position& from, const Position& target);
};

}  // namespace zv
