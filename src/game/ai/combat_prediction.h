#pragma once

#include <optional>
#include <string>

#include "game/core/models/unit_on_board.h"

namespace zv {

// The computer opponent's forecast of one basic attack, made before it scores the target: what the
// blow does, and what the target strikes back with when it survives.
struct CombatPrediction {
  std::string attackerName{};
  std::string targetName{};
  int attackerAtk = 0;  // base ATK, before bonuses
  int targetDef = 0;    // base DEF, before bonuses
  int targetHp = 0;     // current HP
  int predictedDamage = 0;
  bool willKill = false;
  // Unset when the blow kills or the target is a building: nothing strikes back.
  std::optional<int> counterDamage{};
  // The attacker's HP once the counter lands; unset when the counter does no damage.
  std::optional<int> attackerHpAfter{};

  // The forecast of `attacker` striking `target` where both stand now.
  static CombatPrediction predict(const UnitOnBoard& attacker, const UnitOnBoard& target);
};

}  // namespace zv
