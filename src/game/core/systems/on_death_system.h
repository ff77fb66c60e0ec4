#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

// How a unit died; the conditions of "on_death" effects test it.
struct DeathContext {
  bool byDamage = false;
  bool byCombat = false;
  bool bySpell = false;
  bool byDestroy = false;
  UnitRef killer;  // the unit that dealt the killing blow; null when none did

  // A death from combat damage dealt by `killer`: the only context the match builds.
  static DeathContext combat(UnitRef killer);
};

// What a dead unit's "on_death" effects ask for. The combat executor acts on the damage, draws,
// gold transfer and return to hand; tokens and explosions reach the player only as messages.
struct OnDeathResult {
  bool returnToHand = false;
  int damageAllEnemies = 0;
  int damageVisibleEnemies = 0;  // enemy non-structure units the dead unit's owner sees
  int damageToKiller = 0;
  int cardsToDraw = 0;
  std::vector<std::string> tokensToSummon;  // token card ids, in card order
  int explosionDamage = 0;
  std::vector<std::string> messages;
  int goldTransferPercent = 0;  // 0..100 of the dead unit's owner's gold, to the killer's owner

  // Messages alone do not count.
  bool hasEffects() const;
};

// Interprets the "on_death" effects of a unit that has just died. Changes nothing itself. One per
// match.
class OnDeathSystem {
 public:
  // Receives every trace line with its "[OnDeathSystem] " tag; unset: silent.
  log::Relay onLog;

  OnDeathResult processOnDeathEffects(const UnitOnBoard& dyingUnit, const DeathContext& context);

 private:
  // A condition word the system does not know holds, so that a typo never silences an effect.
  bool _checkCondition(const Json& condition, const DeathContext& context) const;
  void _log(const std::string& text) const;
};

}  // namespace zv
