#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/text/enum_table.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/fog_memory.h"

namespace zv {

class AIBoardView;
struct AIPersonality;

enum class AIGoalType { stealthApproach };
inline constexpr auto kAIGoalTypeTable =
    makeEnumTable<AIGoalType, 1>("AIGoalType", {{{AIGoalType::stealthApproach, "stealthApproach"}}});

// Where a stealth approach stands: the unit still has to hide, is closing in hidden, or is hidden
// and close enough to strike.
enum class StealthApproachPhase { activateStealth, advancing, readyToStrike };
inline constexpr auto kStealthApproachPhaseTable = makeEnumTable<StealthApproachPhase, 3>(
    "StealthApproachPhase", {{{StealthApproachPhase::activateStealth, "activateStealth"},
                              {StealthApproachPhase::advancing, "advancing"},
                              {StealthApproachPhase::readyToStrike, "readyToStrike"}}});

// A battle ability that hides its unit: its hint says "stealth", or its keyword names stealth or
// invisibility.
bool isStealthBattleAbility(const CardEffect& effect);

// One unit's plan over several turns: slip up on a valuable enemy hidden and strike from two
// cells away.
struct AIUnitGoal {
  AIGoalType type = AIGoalType::stealthApproach;
  StealthApproachPhase phase = StealthApproachPhase::activateStealth;
  std::string targetUnitId;
  // Where the target was known to stand when the goal was made; never updated.
  Position targetPosition;
  // Main phases the goal may still live.
  std::int64_t turnsRemaining = 0;
  // Main phases the goal has lived.
  std::int64_t turnsActive = 0;

  // activateStealth -> advancing -> readyToStrike, which stays.
  void advanceStealthPhase();
};

// At most one goal per unit of the computer player, kept for the whole match by its controller.
// The controller refreshes the goals at the start of each of its main phases; the battle-unit
// decision moves a goal on when its unit turns stealthy and drops it after the unit attacks.
class AIGoalManager {
 public:
  using Goals = tsl::ordered_map<std::string, AIUnitGoal>;

  // Drops goals whose unit is gone or whose target the side no longer knows of, ages the rest
  // (dropping the expired), then gives goals to the side's units that can use one.
  void updateGoals(const AIBoardView& view, const AIPersonality& personality);

  // Null when the unit has no goal; valid until the goals next change.
  AIUnitGoal* getGoal(const std::string& unitInstanceId);
  const AIUnitGoal* getGoal(const std::string& unitInstanceId) const;
  void clearGoal(const std::string& unitInstanceId);
  const Goals& goals() const { return _goals; }

  // A unit's worth as the target of an approach: 200 for a champion, 120 for a castle, 30 else.
  static double targetValue(const UnitOnBoard& target);

 private:
  void _pruneStaleGoals(const AIBoardView& view, const std::vector<AIUnitMemory>& known);
  void _tickGoals();
  void _assignNewGoals(const AIBoardView& view, const AIPersonality& personality,
                       const std::vector<AIUnitMemory>& known);
  static bool _canStealthApproach(const UnitOnBoard& unit, const AIBoardView& view);
  // The known enemy of the other side worth most within the unit's reach over the goal's turns.
  static const AIUnitMemory* _findBestStealthTarget(const UnitOnBoard& unit, const std::vector<AIUnitMemory>& known,
                                                    Player enemy, const AIPersonality& personality);
  // The most valuable known enemy of the other side two or three cells away.
  static const AIUnitMemory* _findNearbyStealthTarget(const UnitOnBoard& unit, const std::vector<AIUnitMemory>& known,
                                                      Player enemy);

  Goals _goals;
};

}  // namespace zv
