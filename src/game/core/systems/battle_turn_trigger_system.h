#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"

namespace zv {

// Whether a side currently sees a cell; the match passes its state's `isVisibleTo(position, player)`.
using VisibilityQuery = std::function<bool(const Position& cell, Player viewer)>;

inline constexpr const char* kStealthedStatus = "Stealthed";
inline constexpr const char* kInvisibleStatus = "Invisible";
inline constexpr const char* kStealthBuildupCounter = "stealth_buildup";
inline constexpr const char* kInvisibilityBuildupCounter = "invisibility_buildup";

// What one battle-phase step did to the units: the buffs put on them, in the order made, and the
// lines for the players.
struct BattleTurnTriggerResult {
  std::vector<BuffDebuffInstance> buffsApplied{};
  std::vector<std::string> messages{};

  bool hasEffects() const { return !buffsApplied.empty() || !messages.empty(); }
};

// The card effects of the shared battle phase: a unit's own buffs and heals just before it acts,
// and, once the phase is over, the stealth and invisibility buildups of units that stayed out of
// the enemy's sight. One per match; the buildup progress lives on the units, not here.
class BattleTurnTriggerSystem {
 public:
  // Trace lines, each prefixed "[BattleTurnTriggerSystem] "; the match owner prints them.
  log::Relay onLog;

  // The unit's "on_battle_phase_start" effects: "buff_stats" and "heal_self". The buffs are put on
  // the unit, each replacing an earlier instance of the same trigger instead of stacking with it.
  // `turn` and `battlePhase` are recorded on the buffs made. A unit without hit points gets
  // nothing.
  BattleTurnTriggerResult processBattleTurnStart(UnitOnBoard& unit, int turn, int battlePhase,
                                                 const VisibilityQuery& isVisibleTo);
  // The "on_battle_phase_end" buildups of every living unit, in the given order (the match's
  // placement order). Counters, statuses and removed charges change during the walk; the buffs
  // made are put on only after every unit has been looked at.
  BattleTurnTriggerResult processBattlePhaseEnd(const std::vector<UnitRef>& units, const VisibilityQuery& isVisibleTo);

 private:
  // The buff one step puts on the unit, with its line.
  struct MadeBuff {
    BuffDebuffInstance buff;
    std::string message;
  };

  bool _checkCondition(const CardEffect& effect, const UnitOnBoard& unit, const VisibilityQuery& isVisibleTo);
  std::optional<MadeBuff> _processBuffStats(const CardEffect& effect, const UnitOnBoard& unit, int turn,
                                            int battlePhase);
  std::optional<std::string> _processHealSelf(const CardEffect& effect, UnitOnBoard& unit);
  std::optional<MadeBuff> _processStealthBuildup(const CardEffect& effect, UnitOnBoard& unit, bool isUnseen);
  std::optional<MadeBuff> _processInvisibilityBuildup(const CardEffect& effect, UnitOnBoard& unit, bool isUnseen);
  // The steps both buildups share; `invisibility` picks the invisibility buildup's words and numbers.
  std::optional<MadeBuff> _processBuildup(bool invisibility, const CardEffect& effect, UnitOnBoard& unit,
                                          bool isUnseen);
  void _log(const std::string& text) const;
};

}  // namespace zv
