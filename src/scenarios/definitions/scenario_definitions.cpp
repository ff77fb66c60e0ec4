/*
 * Joins the built-in scenario lists with the battle files loaded at run time and answers lookups
 * over the result. The built-in part is made once and kept, while the joined list is a cache over
 * it and _jsonBattles. Whatever changes _jsonBattles must also clear _cachedScenarios, or readers
 * keep getting the old list.
 */
#include "scenarios/definitions/scenario_definitions.h"

#include <utility>

#include <tsl/ordered_set.h>

#include "scenarios/definitions/akazuken_scenarios.h"
#include "scenarios/definitions/battle_ability_scenarios.h"
#include "scenarios/definitions/battle_scenario_loader.h"
#include "scenarios/definitions/coin_forge_scenarios.h"
#include "scenarios/definitions/gold_scenarios.h"
#include "scenarios/definitions/item_scenarios.h"
#include "scenarios/definitions/multi_attack_scenarios.h"
#include "scenarios/definitions/multi_tile_scenarios.h"
#include "scenarios/definitions/scripted_ai_scenarios.h"
#include "scenarios/definitions/socket_scenarios.h"
#include "scenarios/definitions/spell_scenarios.h"
#include "scenarios/definitions/story_battle_scenarios.h"
#include "scenarios/definitions/thorns_scenarios.h"
#include "scenarios/definitions/water_movement_scenarios.h"

namespace zv {

std::vector<ScenarioRef> ScenarioLibrary::_jsonBattles;
ScenarioLibrary::ScenarioList ScenarioLibrary::_cachedScenarios;

const std::vector<ScenarioRef>& ScenarioLibrary::builtInScenarios() {
  static const std::vector<ScenarioRef> kBuiltIn = [] {
    using ListOf = const std::vector<ScenarioRef>& (*)();
    // The order matters beyond display: it decides which of two equal ids getById finds and where
    // each category first appears.
    constexpr ListOf kLists[] = {
        battleAbilityScenarios, akazukenScenarios,    multiAttackScenarios,  itemScenarios,         sunBladeScenarios,
        moonPlateScenarios,     whiteSpellScenarios,  blackSpellScenarios,   neutralSpellScenarios, shieldScenarios,
        soulShieldScenarios,    holyBarrierScenarios, battleBannerScenarios, socketComboScenarios,  scriptedAIScenarios,
        waterMovementScenarios, multiTileScenarios,   goldScenarios,         coinForgeScenarios,    thornsScenarios,
        storyBattleScenarios,
    };
    std::vector<ScenarioRef> joined;
    // The two iterators come from separate calls, so each list function must return the same
    // vector every time, not a fresh one.
    for (const ListOf list : kLists) joined.insert(joined.end(), list().begin(), list().end());
    return joined;
  }();
  return kBuiltIn;
}

ScenarioLibrary::ScenarioList ScenarioLibrary::scenarios() {
  if (!_cachedScenarios) {
    // Copies the shared pointers, not the records, so built-in scenarios stay the same objects
    // across reloads.
    auto joined = std::make_shared<std::vector<ScenarioRef>>(builtInScenarios());
    joined->insert(joined->end(), _jsonBattles.begin(), _jsonBattles.end());
    _cachedScenarios = std::move(joined);
  }
  return _cachedScenarios;
}

std::vector<std::string> ScenarioLibrary::categories() {
  // Keeps insertion order while dropping repeats: A, B, A gives A, B.
  tsl::ordered_set<std::string> seen;
  for (const ScenarioRef& scenario : *scenarios()) seen.insert(scenario->category);
  return {seen.begin(), seen.end()};
}

ScenarioRef ScenarioLibrary::getById(std::string_view id) {
  // The loop relies on _cachedScenarios holding the list, so its body must not clear the cache.
  for (const ScenarioRef& scenario : *scenarios())
    if (scenario->id == id) return scenario;
  return nullptr;
}

Task<void> ScenarioLibrary::loadJsonBattles() {
  auto load = loadBattleScenarioCatalog();
  // Nothing is changed until the files have arrived, so scenarios() still serves the earlier
  // battles during the wait.
  std::vector<ScenarioRef> loaded = co_await std::move(load);
  _jsonBattles = std::move(loaded);
  _cachedScenarios = nullptr;
}

void ScenarioLibrary::resetForTesting() {
  _jsonBattles.clear();
  // Clearing the battles alone would not be enough, as the joined list holds its own references to
  // them.
  _cachedScenarios = nullptr;
}

}  // namespace zv
