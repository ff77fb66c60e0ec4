/*
 * Turns scripted-opponent settings, steps and conditions into JSON and back, and offers ready-made
 * steps and scripts. Reading goes from the settings down to their steps, and from a step to its
 * condition and its chain of fallbacks, with one recursive reader for that chain. Writing takes
 * the same path and leaves out unset members, so absence in the file and an empty optional mean
 * the same thing. Integers pass through fitInt before they are stored as int.
 */
#include "scenarios/scenario_action.h"

#include <utility>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "scenarios/scenario_json.h"

namespace zv {
namespace {

using scenario_json::fitInt;

// Script cells take JSON integers only and are written "col" first. The scenario's own cells
// accept any number and write "row" first; the two forms differ deliberately.
Position actionCellFromJson(const Json& cell) {
  const JsonReader r(cell, "cell");
  const int row = fitInt(r, "row", r.requiredWholeInt("row"));
  const int col = fitInt(r, "col", r.requiredWholeInt("col"));
  return Position{row, col};
}

Json actionCellToJson(const Position& cell) { return Json{{"col", cell.col}, {"row", cell.row}}; }

// Keeps an absent key apart from a stored 0: the result is empty only when there is no number to
// convert.
std::optional<int> optionalWholeInt(const JsonReader& r, std::string_view key) {
  return fitInt(r, key, r.optionalWholeInt(key));
}

// The one "Wait" step that closes every ready-made script.
const ScenarioAction& waitStep() {
  // Built on first use, so scripts made during static initialisation of other code can still rely
  // on it. Each script takes its own copy.
  static const ScenarioAction kWait = ScenarioAction::pass("Wait");
  return kWait;
}

// The attack names no unit, so the battle phase offers it to whichever unit is acting. In the main
// phase the controller steps over the attack at index 0, runs the pass at index 1, wraps to 0 and
// stops, which leaves the script ready for the next round.
ScenarioAISettings loopingAttack(ScenarioTargetType target, std::string label) {
  return ScenarioAISettings{
      .useScriptedAI = true,
      .player2Actions = {ScenarioAction::attackDynamic(std::move(label), target), waitStep()},
      .loopActions = true,
      .actionDelayMs = 500,
      .verboseLogging = true,
  };
}

// Reads one step and recurses for its fallback. `depth` counts the steps of the chain including
// this one, and the first step has depth 1.
ScenarioAction readAction(const Json& json, int depth) {
  const JsonReader r(json, "ScenarioAction");
  ScenarioAction action;
  action.type = scenario_json::enumByName(r, "type", kScenarioActionTypeTable, ScenarioActionType::pass);
  action.unitId = r.optionalText("unitId");
  action.unitInstanceId = r.optionalText("unitInstanceId");
  action.unitAtPosition = scenario_json::optionalCell(r, "unitAtPosition", actionCellFromJson);
  action.cardId = r.optionalText("cardId");
  action.targetPosition = scenario_json::optionalCell(r, "targetPosition", actionCellFromJson);
  // Left empty when the key is absent, although unset and fixed act alike, so that writing the
  // step back does not add a "targetType" the file never had. Equality does tell the two apart.
  if (r.has("targetType")) {
    action.targetType = scenario_json::enumByName(r, "targetType", kScenarioTargetTypeTable, ScenarioTargetType::fixed);
  }
  action.targetUnitId = r.optionalText("targetUnitId");
  action.manifest = r.optionalText("manifest");
  action.socketSlot = optionalWholeInt(r, "socketSlot");
  action.waitMs = optionalWholeInt(r, "waitMs");
  action.condition = r.optionalRecord<ScenarioCondition>("condition");
  if (r.has("fallbackAction")) {
    const Json& fallback = json.at("fallbackAction");
    if (!fallback.is_object()) r.fail("fallbackAction", "map", fallback);
    // Tested before the recursion: a step at depth kMaxJsonDepth may not have a fallback, which
    // bounds the call depth here and in the recursive toJson and operator== for steps read from
    // JSON.
    if (depth >= kMaxJsonDepth) {
      throw JsonTypeError(r.recordName(), "fallbackAction",
                          fmt::format("a chain of at most {} fallback steps", kMaxJsonDepth), "a longer chain");
    }
    try {
      // The pointee is const, so copies of a step can share one fallback without affecting each
      // other.
      action.fallbackAction = std::make_shared<const ScenarioAction>(readAction(fallback, depth + 1));
    } catch (const JsonTypeError& e) {
      // Each level adds its own record name and key as the error passes outward, so the final
      // message can tell how deep in the chain the bad value sits.
      throw e.nestedIn(r.recordName(), "fallbackAction");
    }
  }
  action.label = r.optionalText("label");
  return action;
}

}  // namespace

std::string toString(ScenarioActionType type) { return kScenarioActionTypeTable.textForm(type); }
std::string toString(ScenarioTargetType type) { return kScenarioTargetTypeTable.textForm(type); }

ScenarioCondition ScenarioCondition::fromJson(const Json& json) {
  const JsonReader r(json, "ScenarioCondition");
  // Braced initialisers are evaluated in the order written, so with several bad keys the first one
  // in this order is the one reported.
  return ScenarioCondition{
      .unitAtPosition = scenario_json::optionalCell(r, "unitAtPosition", actionCellFromJson),
      .minHp = optionalWholeInt(r, "minHp"),
      .maxHp = optionalWholeInt(r, "maxHp"),
      .targetExists = scenario_json::optionalCell(r, "targetExists", actionCellFromJson),
      .requiredPhase = r.optionalText("requiredPhase"),
      .minFlow = optionalWholeInt(r, "minFlow"),
  };
}

// Tests whether a member is set, not its value: a minHp of 0 is written, and a condition with
// nothing set becomes an empty object.
Json ScenarioCondition::toJson() const {
  Json out = Json::object();
  if (unitAtPosition) out["unitAtPosition"] = actionCellToJson(*unitAtPosition);
  if (minHp) out["minHp"] = *minHp;
  if (maxHp) out["maxHp"] = *maxHp;
  if (targetExists) out["targetExists"] = actionCellToJson(*targetExists);
  if (requiredPhase) out["requiredPhase"] = *requiredPhase;
  if (minFlow) out["minFlow"] = *minFlow;
  return out;
}

ScenarioAction ScenarioAction::pass(std::string label) {
  return ScenarioAction{.type = ScenarioActionType::pass, .label = std::move(label)};
}

// Sets no target cell, because the target is searched for when the step runs. Without `unitId` any
// unit may carry it out; with it, that unit is tried first.
ScenarioAction ScenarioAction::attackDynamic(std::string label, ScenarioTargetType targetType,
                                             std::optional<std::string> unitId, std::optional<std::string> manifest) {
  return ScenarioAction{
      .type = ScenarioActionType::attack,
      .unitId = std::move(unitId),
      .targetType = targetType,
      .manifest = std::move(manifest),
      .label = std::move(label),
  };
}

// The unit is named by card id, so the step belongs to the own unit carrying that card and is not
// among the attacks offered to every unit.
ScenarioAction ScenarioAction::attack(Position cell) {
  return ScenarioAction{
      .type = ScenarioActionType::attack,
      .unitId = "hero_king_clubs",
      .targetPosition = cell,
      .targetType = ScenarioTargetType::fixed,
      .manifest = "crush",
      .label = "Attack with crush",
  };
}

ScenarioAction ScenarioAction::move(Position cell) {
  return ScenarioAction{
      .type = ScenarioActionType::move,
      .unitId = "hero_king_clubs",
      .targetPosition = cell,
      .targetType = ScenarioTargetType::fixed,
      .label = "Move to attack range",
  };
}

ScenarioAction ScenarioAction::fromJson(const Json& json) { return readAction(json, 1); }

// The type is written even when it is pass, the default. Fallbacks nest as objects inside one
// another, one level per step of the chain.
Json ScenarioAction::toJson() const {
  Json out = Json::object();
  out["type"] = kScenarioActionTypeTable.name(type);
  if (unitId) out["unitId"] = *unitId;
  if (unitInstanceId) out["unitInstanceId"] = *unitInstanceId;
  if (unitAtPosition) out["unitAtPosition"] = actionCellToJson(*unitAtPosition);
  if (cardId) out["cardId"] = *cardId;
  if (targetPosition) out["targetPosition"] = actionCellToJson(*targetPosition);
  if (targetType) out["targetType"] = kScenarioTargetTypeTable.name(*targetType);
  if (targetUnitId) out["targetUnitId"] = *targetUnitId;
  if (manifest) out["manifest"] = *manifest;
  if (socketSlot) out["socketSlot"] = *socketSlot;
  if (waitMs) out["waitMs"] = *waitMs;
  if (condition) out["condition"] = condition->toJson();
  if (fallbackAction) out["fallbackAction"] = fallbackAction->toJson();
  if (label) out["label"] = *label;
  return out;
}

// Leaves out `unitInstanceId`, `targetUnitId`, `socketSlot`, the condition and the fallback. The
// ready-made lowest-HP attack reads: ScenarioAction(attack "Attack lowest HP enemy", targetType:
// lowestHpEnemy).
std::string ScenarioAction::toString() const {
  std::string out = fmt::format("ScenarioAction({}", kScenarioActionTypeTable.name(type));
  if (label) out += fmt::format(" \"{}\"", *label);
  if (unitId) out += fmt::format(", unit: {}", *unitId);
  if (unitAtPosition) out += fmt::format(", unitAt: {}", unitAtPosition->toString());
  if (cardId) out += fmt::format(", card: {}", *cardId);
  // Shows the cell only when the step would use it; with a dynamic target type a stored cell has
  // no effect and would mislead.
  if (!targetType || *targetType == ScenarioTargetType::fixed) {
    if (targetPosition) out += fmt::format(", target: {}", targetPosition->toString());
  } else {
    out += fmt::format(", targetType: {}", kScenarioTargetTypeTable.name(*targetType));
  }
  if (manifest) out += fmt::format(", manifest: {}", *manifest);
  if (waitMs) out += fmt::format(", wait: {}ms", *waitMs);
  out += ")";
  return out;
}

bool ScenarioAction::operator==(const ScenarioAction& other) const {
  // The pointer test settles two empty fallbacks and a shared one at once. Otherwise both must
  // exist and are compared through this same operator down the chain. A defaulted comparison would
  // compare the pointers' addresses, so equal scripts read twice would differ.
  const bool sameFallback = fallbackAction == other.fallbackAction ||
                            (fallbackAction && other.fallbackAction && *fallbackAction == *other.fallbackAction);
  return sameFallback && type == other.type && unitId == other.unitId && unitInstanceId == other.unitInstanceId &&
         unitAtPosition == other.unitAtPosition && cardId == other.cardId && targetPosition == other.targetPosition &&
         targetType == other.targetType && targetUnitId == other.targetUnitId && manifest == other.manifest &&
         socketSlot == other.socketSlot && waitMs == other.waitMs && condition == other.condition &&
         label == other.label;
}

// Fills only player 2's script, and pauses 500 ms before a step where the struct's default is 300.
ScenarioAISettings ScenarioAISettings::scriptedP2(std::vector<ScenarioAction> actions, bool loop) {
  return ScenarioAISettings{
      .useScriptedAI = true,
      .player2Actions = std::move(actions),
      .loopActions = loop,
      .actionDelayMs = 500,
      .verboseLogging = true,
  };
}

ScenarioAISettings ScenarioAISettings::withPersonality() {
  return ScenarioAISettings{.useScriptedAI = false, .player2PersonalityId = "arcana_07_the_chariot"};
}

ScenarioAISettings ScenarioAISettings::focusLowHp() {
  return loopingAttack(ScenarioTargetType::lowestHpEnemy, "Attack lowest HP enemy");
}

ScenarioAISettings ScenarioAISettings::attackPlayerChampion() {
  return loopingAttack(ScenarioTargetType::enemyChampion, "Attack enemy champion");
}

ScenarioAISettings ScenarioAISettings::attackAdjacent() {
  return loopingAttack(ScenarioTargetType::adjacentEnemy, "Attack adjacent enemy");
}

ScenarioAISettings ScenarioAISettings::fromJson(const Json& json) {
  const JsonReader r(json, "ScenarioAISettings");
  // The defaults given here match the member initialisers in the struct. Change both together, or
  // a file that omits a key will behave differently from settings built in code.
  return ScenarioAISettings{
      .useScriptedAI = r.flag("useScriptedAI", false),
      .player1PersonalityId = r.optionalText("player1PersonalityId"),
      .player2PersonalityId = r.optionalText("player2PersonalityId"),
      .player1Actions = r.recordList<ScenarioAction>("player1Actions"),
      .player2Actions = r.recordList<ScenarioAction>("player2Actions"),
      .loopActions = r.flag("loopActions", false),
      .actionDelayMs = fitInt(r, "actionDelayMs", r.wholeInt("actionDelayMs", 300)),
      .verboseLogging = r.flag("verboseLogging", true),
  };
}

// Flags and the delay are written even at their defaults, while empty scripts and unset
// personalities are left out.
Json ScenarioAISettings::toJson() const {
  Json out = Json::object();
  out["useScriptedAI"] = useScriptedAI;
  if (player1PersonalityId) out["player1PersonalityId"] = *player1PersonalityId;
  if (player2PersonalityId) out["player2PersonalityId"] = *player2PersonalityId;
  if (!player1Actions.empty()) out["player1Actions"] = recordListToJson(player1Actions);
  if (!player2Actions.empty()) out["player2Actions"] = recordListToJson(player2Actions);
  out["loopActions"] = loopActions;
  out["actionDelayMs"] = actionDelayMs;
  out["verboseLogging"] = verboseLogging;
  return out;
}

}  // namespace zv
