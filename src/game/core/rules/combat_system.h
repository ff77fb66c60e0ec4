#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/log/log.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/models/unit_types.h"

// The combat arithmetic of the match: basic, counter and chosen-manifest damage, the manifest
// choices, the legality of an attack and the forecasts. Pure functions that read units and change
// nothing; only canAttack writes its refusal to the match's log.
//
// A unit "attacks with manifests" when it has base manifest ATK and at least one basic-attack
// manifest; otherwise it deals flat damage, max(1, ATK with items - the target's DEF with items),
// which the breakdowns name "physical".
namespace zv {

// One forecast of an attack and its counter; built once, never changed.
struct CombatResult {
  int toDefender = 0;  // after the defender's shields
  int toAttacker = 0;  // after the attacker's shields; 0 without a counter
  bool defenderDied = false;
  bool attackerDied = false;  // counts the lifesteal heal before the counter
  StatMap damageBreakdown{};  // the manifest and damage of the attack; one entry, or empty
  int defenderShielded = 0;
  int attackerShielded = 0;
  bool firstStrike = false;
  bool doubleStrike = false;
  int lifesteal = 0;  // not capped at the attacker's missing HP
  int attackCount = 1;

  // "CombatResult(toDefender: 3, toAttacker: 0, ...)"; the breakdown and the count are left out.
  std::string toString() const;

  bool operator==(const CombatResult&) const = default;
};

// One basic attack: flat damage, or the best damage among the attacker's manifests in range of the
// target (the earlier one on a tie), 0 when none reaches. Combat-conditional buff ATK counts.
int calculateBasicAttackDamage(const UnitOnBoard& attacker, const UnitOnBoard& target);
// {"physical": flat damage}, or {chosen manifest: its damage}, or empty when no manifest reaches.
StatMap getBasicAttackDamageBreakdown(const UnitOnBoard& attacker, const UnitOnBoard& target);
// max(1, ATK - DEF) of that manifest, with no range test and no combat-conditional ATK.
int calculateSingleManifestDamage(const UnitOnBoard& attacker, const UnitOnBoard& target, std::string_view manifest);
// What the defender strikes back with: 0 from a building, from a plain unit out of its own attack
// range or without ATK, and from a manifest unit with no manifest that reaches the attacker.
int calculateCounterDamage(const UnitOnBoard& defender, const UnitOnBoard& attacker);
// Every basic-attack manifest in list order, in range or not, with its damage; {"physical": flat
// damage} for a unit without manifest attacks.
StatMap getAttackDamageOptions(const UnitOnBoard& attacker, const UnitOnBoard& target);
// Base manifest ATK and at least two basic-attack manifests: the player may choose.
bool hasMultipleAttackOptions(const UnitOnBoard& attacker);
// The manifest to preselect; unset for a unit without manifest attacks.
std::optional<std::string> getSelectedManifestForAttack(const UnitOnBoard& attacker, const UnitOnBoard& target);
// Whether the attacker may strike the target: not attacked yet, the target within its own attack
// range and not on its cell, and some attack power. Checks neither sides, phase nor turn. A refusal
// is written to `log` (the match's), naming the first check that failed.
bool canAttack(const UnitOnBoard& attacker, const UnitOnBoard& target, const log::Channel& log);

// The forecast of a basic attack: the attack count, the defender's aura reduction and shields,
// lifesteal, and the counter unless a first strike kills.
CombatResult predictCombat(const UnitOnBoard& attacker, const UnitOnBoard& defender);
// The same with a chosen manifest; the breakdown holds it with the damage before shields.
CombatResult predictCombatWithManifest(const UnitOnBoard& attacker, const UnitOnBoard& defender,
                                       std::string_view manifest);

}  // namespace zv
