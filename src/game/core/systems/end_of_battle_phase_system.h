#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/random/random.h"
#include "game/core/models/unit_on_board.h"
#include "game/match/match_context.h"
#include "models/card_effect.h"

namespace zv {

// What the "end_of_battle_phase" effects did once every unit had its battle turn. The battle
// executor shows the numbers, plays the effects, removes the units left at 0 HP and appends the
// messages.
struct EndOfBattlePhaseResult {
  // HP regained and damage taken by unit instance id; a unit hit by several effects in one pass
  // has the sum.
  tsl::ordered_map<std::string, int> healedByUnit;
  tsl::ordered_map<std::string, int> damageByUnit;
  std::vector<std::string> messages;                     // in the order the effects ran
  tsl::ordered_map<std::string, std::string> vfxByUnit;  // "heal_pulse" for every healed unit
};

// Carries out the "end_of_battle_phase" effects: heal_lowest_hp_ally and damage_all_enemies. One
// per match. It draws only to break ties between equally wounded allies, from the match's
// end-of-battle generator, derived from the match seed so that networked peers pick the same ally.
class EndOfBattlePhaseSystem {
 public:
  static constexpr std::string_view kRandomPurpose = MatchGenerators::kEndOfBattlePurpose;

  // The generator outlives the system.
  explicit EndOfBattlePhaseSystem(Random& random) : _random(random) {}
  // The system of the match: it draws from the context's end-of-battle generator.
  static EndOfBattlePhaseSystem forMatch(MatchContext& context);

  // Receives every trace line with its "[EndOfBattlePhaseSystem] " tag; unset: silent.
  log::Relay onLog;

  // Units act in list order; one at 0 HP or less neither acts nor is healed or struck, and each
  // effect sees the HP the earlier ones left. Heals and damage are applied to the units here.
  EndOfBattlePhaseResult processEndOfBattlePhaseEffects(const std::vector<UnitRef>& units);

  const Random& random() const { return _random; }

 private:
  struct HealDone {
    std::string targetUnitId;
    int amount = 0;
    std::string message;
    std::string vfxId = "heal_pulse";
  };
  struct DamageDone {
    std::string targetUnitId;
    int amount = 0;
    std::string message;
  };

  std::optional<HealDone> _processHealLowestHpAlly(const UnitOnBoard& source, const std::vector<UnitRef>& units,
                                                   const CardEffect& effect);
  std::vector<DamageDone> _processDamageAllEnemies(const UnitOnBoard& source, const std::vector<UnitRef>& units,
                                                   const CardEffect& effect) const;
  static int _parseIntValue(const Json& value);
  void _log(const std::string& text) const;

  Random& _random;
};

}  // namespace zv
