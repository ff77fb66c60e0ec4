#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/text/enum_table.h"
#include "game/core/models/position.h"

// The script of a scenario's scripted opponent: its settings, its steps and their preconditions,
// as built-in scenarios build them in code and as battle files hold them under "aiSettings". All
// three records are immutable values, shared read-only by every match that plays the scenario.
namespace zv {

// What one scripted step does; the scripted opponent decides which steps it carries out.
enum class ScenarioActionType {
  move,
  attack,
  castCard,
  equipItem,
  useItem,
  socketCard,
  castFromSocket,
  endPhase,
  pass,
  wait
};

inline constexpr auto kScenarioActionTypeTable = makeEnumTable<ScenarioActionType, 10>(
    "ScenarioActionType", {{{ScenarioActionType::move, "move"},
                            {ScenarioActionType::attack, "attack"},
                            {ScenarioActionType::castCard, "castCard"},
                            {ScenarioActionType::equipItem, "equipItem"},
                            {ScenarioActionType::useItem, "useItem"},
                            {ScenarioActionType::socketCard, "socketCard"},
                            {ScenarioActionType::castFromSocket, "castFromSocket"},
                            {ScenarioActionType::endPhase, "endPhase"},
                            {ScenarioActionType::pass, "pass"},
                            {ScenarioActionType::wait, "wait"}}});

// How a step finds its target: a fixed cell, or a unit searched for when the step runs.
enum class ScenarioTargetType {
  fixed,
  enemyChampion,
  adjacentEnemy,
  closestEnemy,
  enemyCastle,
  closestAlly,
  myChampion,
  lowestHpEnemy,
  highestThreatEnemy
};

inline constexpr auto kScenarioTargetTypeTable = makeEnumTable<ScenarioTargetType, 9>(
    "ScenarioTargetType", {{{ScenarioTargetType::fixed, "fixed"},
                            {ScenarioTargetType::enemyChampion, "enemyChampion"},
                            {ScenarioTargetType::adjacentEnemy, "adjacentEnemy"},
                            {ScenarioTargetType::closestEnemy, "closestEnemy"},
                            {ScenarioTargetType::enemyCastle, "enemyCastle"},
                            {ScenarioTargetType::closestAlly, "closestAlly"},
                            {ScenarioTargetType::myChampion, "myChampion"},
                            {ScenarioTargetType::lowestHpEnemy, "lowestHpEnemy"},
                            {ScenarioTargetType::highestThreatEnemy, "highestThreatEnemy"}}});

// "ScenarioActionType.move", "ScenarioTargetType.fixed".
std::string toString(ScenarioActionType type);
std::string toString(ScenarioTargetType type);

// A precondition of a scripted step. Every member is optional and an unset one tests nothing; the
// hit-point bounds apply to the own unit on `unitAtPosition` and are ignored without it.
struct ScenarioCondition {
  std::optional<Position> unitAtPosition{};
  std::optional<int> minHp{};
  std::optional<int> maxHp{};
  // Some unit of either side stands there.
  std::optional<Position> targetExists{};
  // A `GamePhase` value name, as "battlePhase".
  std::optional<std::string> requiredPhase{};
  std::optional<int> minFlow{};

  // Cells and numbers must be JSON integers: 2.0 is a type error.
  static ScenarioCondition fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ScenarioCondition&) const = default;
};

// One step of a script. The acting unit is chosen by the first selector that is set, in the order
// `unitInstanceId`, `unitAtPosition`, `unitId`; a step with none of them and a target type other
// than fixed applies, in the battle phase, to whichever unit's turn it is.
struct ScenarioAction {
  ScenarioActionType type = ScenarioActionType::pass;
  // Card id of an own unit.
  std::optional<std::string> unitId{};
  std::optional<std::string> unitInstanceId{};
  std::optional<Position> unitAtPosition{};
  // The hand card of castCard, equipItem and socketCard; the item of useItem.
  std::optional<std::string> cardId{};
  // Used while the target type is unset or fixed.
  std::optional<Position> targetPosition{};
  std::optional<ScenarioTargetType> targetType{};
  // Card id of the own unit that equipItem equips.
  std::optional<std::string> targetUnitId{};
  // Unset takes the attacker's first basic-attack manifest.
  std::optional<std::string> manifest{};
  std::optional<int> socketSlot{};
  std::optional<int> waitMs{};
  std::optional<ScenarioCondition> condition{};
  // Run instead when `condition` fails; it may carry a condition and fallback of its own.
  std::shared_ptr<const ScenarioAction> fallbackAction{};
  // The step's name in diagnostics.
  std::optional<std::string> label{};

  static ScenarioAction pass(std::string label);
  static ScenarioAction attackDynamic(std::string label, ScenarioTargetType targetType,
                                      std::optional<std::string> unitId = std::nullopt,
                                      std::optional<std::string> manifest = std::nullopt);
  // The King of Clubs' crush attack on a fixed cell, and its approach.
  static ScenarioAction attack(Position cell);
  static ScenarioAction move(Position cell);

  // An unknown "type" gives pass and an unknown "targetType" gives fixed, without an error. Cells
  // and numbers must be JSON integers. A fallback chain longer than kMaxJsonDepth steps is a type
  // error, so a hostile battle file cannot exhaust the stack.
  static ScenarioAction fromJson(const Json& json);
  Json toJson() const;
  // One line for diagnostics, as ScenarioAction(pass "Done").
  std::string toString() const;
  // Fallbacks compare by value, not by identity.
  bool operator==(const ScenarioAction& other) const;
};

// The settings of a scenario's scripted opponents, one script per side.
struct ScenarioAISettings {
  // Scripted opponents are made for the computer sides of the match.
  bool useScriptedAI = false;
  std::optional<std::string> player1PersonalityId{};
  // Only the scenario browser reads it, to tag an active opponent.
  std::optional<std::string> player2PersonalityId{};
  std::vector<ScenarioAction> player1Actions{};
  std::vector<ScenarioAction> player2Actions{};
  // A script that runs out starts again from its first step; otherwise only its dynamic attacks go on.
  bool loopActions = false;
  // The pause before each executed step; 0 or less means none.
  int actionDelayMs = 300;
  bool verboseLogging = true;

  static ScenarioAISettings scriptedP2(std::vector<ScenarioAction> actions, bool loop = false);
  static ScenarioAISettings withPersonality();
  // Ready-made looping scripts for player 2: one dynamic attack, then the shared "Wait" pass.
  static ScenarioAISettings focusLowHp();
  static ScenarioAISettings attackPlayerChampion();
  static ScenarioAISettings attackAdjacent();

  // "actionDelayMs" must be a JSON integer: 300.0 is a type error.
  static ScenarioAISettings fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ScenarioAISettings&) const = default;
};

}  // namespace zv
