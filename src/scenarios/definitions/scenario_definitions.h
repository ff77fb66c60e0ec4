#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "scenarios/definitions/scenario_base.h"

namespace zv {

// Every scenario the program knows: the built-in lists, in their fixed order, then the battle
// files of the last `loadJsonBattles`. The scenario browser lists and groups it; story battles look
// their prepared battle up by id. Process-wide and read on the UI thread; the records it hands out
// are shared read-only.
class ScenarioLibrary {
 public:
  ScenarioLibrary() = delete;  // a registry of static members only

  using ScenarioList = std::shared_ptr<const std::vector<ScenarioRef>>;

  // The built-in scenarios, then the battle files in loading order. The same list object until
  // the next `loadJsonBattles`; holding it keeps it alive past a reload.
  static ScenarioList scenarios();
  // The distinct categories of `scenarios`, each at the place of its first scenario.
  static std::vector<std::string> categories();
  // The first scenario with exactly this id: a built-in one shadows a battle file, and an earlier
  // battle file a later one. Null when none has it.
  static ScenarioRef getById(std::string_view id);
  // Rereads every battle file and replaces the ones read before. Reloads that overlap each
  // replace the whole list in one step, so the last to finish wins and nothing is doubled.
  static Task<void> loadJsonBattles();

  // The 20 built-in test lists and the story battles, joined once in library order.
  static const std::vector<ScenarioRef>& builtInScenarios();

  // Forgets the battle files read so far, so each test starts from the built-in list alone.
  static void resetForTesting();

 private:
  static std::vector<ScenarioRef> _jsonBattles;
  static ScenarioList _cachedScenarios;
};

}  // namespace zv
