#pragma once

#include <functional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"

namespace zv {

class GameState;

// The hit points the aura heals of one turn start gave back.
struct AuraHealResult {
  tsl::ordered_map<std::string, int> healedByUnitId;  // only units that regained at least 1 HP
  std::vector<std::string> messages;                  // one line per healed unit, in unit order
};

// Auras: passive card effects that change the units around their source for as long as it stands.
// They are never kept as lasting state: every recalculation throws all aura-made buffs and debuffs
// away (those whose sourceCardId starts with "aura:") and builds them again from the board, so the
// result depends only on where the units stand, who owns them and what their cards say. One per
// match. Writes no log lines.
class AuraSystem {
 public:
  // Called for every aura instance right after it joins its target, for views that follow the
  // buffs. A recalculation it starts does nothing (see recalculateAuras).
  std::function<void(const UnitOnBoard& source, UnitOnBoard& target, const BuffDebuffInstance& instance)> onAuraApplied;

  // Every unit in `units` is both a source and a possible target, whatever its HP. `turn` and
  // `battlePhase` stamp the instances. A call made while a recalculation runs returns at once and
  // changes nothing; an exception clears that guard and passes on.
  void recalculateAuras(const std::vector<UnitRef>& units, int turn, int battlePhase);
  // The match's form: every unit in placement order, the turn number for both stamps.
  void recalculateAuras(const GameState& state);
  // Heals each unit by its aura heal bonus from the last recalculation, without overheal. The match
  // passes the units of the side whose turn starts.
  AuraHealResult processAuraHeals(const std::vector<UnitRef>& units) const;

  bool isRecalculating() const { return _isRecalculating; }

 private:
  void _processAurasFromUnit(const UnitOnBoard& source, const std::vector<UnitRef>& units, int turn, int battlePhase);
  void _applyAuraEffect(const UnitOnBoard& source, UnitOnBoard& target, const CardEffect& effect, int turn,
                        int battlePhase);
  static std::vector<UnitRef> _getAuraTargets(const UnitOnBoard& source, const std::vector<UnitRef>& units,
                                              const std::string& targetWord, int radius);
  static int _parseIntValue(const Json& value);

  bool _isRecalculating = false;
};

}  // namespace zv
